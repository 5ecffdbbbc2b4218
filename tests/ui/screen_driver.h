// Drives the running tracker from its own event loops: each step waits until its condition holds,
// then acts. A step that never becomes ready ends the run and reports what it waited for.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

class QDialog;

namespace sonimox {

struct AppContext;

struct DriverStep {
  QString waitsFor;
  std::function<bool()> ready;
  std::function<void()> act;
};

class ScreenDriver {
 public:
  explicit ScreenDriver(AppContext& ctx) : ctx_(ctx) {}
  ScreenDriver& Then(QString waitsFor, std::function<bool()> ready, std::function<void()> act);
  // The first step of a start: waits for the splash and clicks it away.
  ScreenDriver& PastTheSplash();
  // Starts polling; call before TrackerApp::Run.
  void Start();
  bool failed() const { return !failure_.isEmpty(); }
  const QString& failure() const { return failure_; }
  bool finished() const { return next_ >= steps_.size(); }

 private:
  void Poll();
  void Abort();

  AppContext& ctx_;
  std::vector<DriverStep> steps_;
  size_t next_ = 0;
  int waitedMs_ = 0;
  QString failure_;
};

// The modal dialog in front, if it is a QDialog (a screen, a popup, the splash…).
QDialog* ActiveDialog();
// The active dialog when it is of type T.
template <class T>
T* Active() {
  return dynamic_cast<T*>(ActiveDialog());
}

}  // namespace sonimox
