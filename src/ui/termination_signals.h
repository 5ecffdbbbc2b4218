// SIGTERM, SIGINT and SIGHUP as a Qt signal on the user-interface thread. The handler only writes
// the signal's number into a pipe (the self-pipe pattern); a socket notifier reads it in the event
// loop, where the program can end cleanly. A second delivery of the same signal is not caught any
// more: the program then ends at once, as a second Ctrl+C expects.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace sonimox {

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  TerminationSignals();
  // Puts the handlers that were there before back.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool installed() const { return notifier_ != nullptr; }

 signals:
  void requested(int signal);

 private:
  void ReadPipe();
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace sonimox
