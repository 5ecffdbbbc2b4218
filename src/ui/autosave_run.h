// The tracker's autosave: the period timer, the question at start about an autosave that a run
// which did not end cleanly left behind, and what happens to the file at the end of a run (gone
// after a confirmed exit, kept after a termination signal).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <string>

#include "edit/autosave_writer.h"
#include "files/autosave_files.h"

class QWidget;

namespace sonimox {

class HelpBar;
class Prompts;
class Session;

// The folder autosaves live in: $XDG_STATE_HOME/Korvell/Sonimox, by default
// ~/.local/state/Korvell/Sonimox.
QString AutosaveFolder();

// "Sonimox did not end properly last time..." naming when the autosave was made.
QString RecoveryQuestion(int64_t savedAt);

class AutosaveRun : public QObject {
  Q_OBJECT
 public:
  // Autosaves `session`'s Song into `folder`; says on `helpBar` what went wrong and asks through
  // `prompts`. `terminating` becomes true when a termination signal arrived (nothing is asked any
  // more, and an autosave being asked about stays).
  AutosaveRun(Session& session, HelpBar& helpBar, Prompts& prompts, const bool& terminating, const QString& folder);

  // Takes this run's place in the folder; false when the folder cannot be used (nothing is then
  // autosaved, and the help bar says why).
  bool Open();
  // The period; 0 turns autosave off (an autosave already written stays until a save or the end).
  void SetMinutes(int minutes);
  void SetPeriod(std::chrono::milliseconds period);
  std::chrono::milliseconds period() const {
    return std::chrono::milliseconds(timer_.isActive() ? timer_.interval() : 0);
  }

  // Asks about each autosave of an ended run, newest first: Yes restores it as Load Song loads a
  // song and keeps it as this run's autosave; No deletes it and asks about the next one.
  // The sound output restarts with `latencyBytes`.
  void OfferRecovery(QWidget* parent, int latencyBytes);

  // One period now: also called after a save, so the file goes at once.
  AutosaveOutcome Update();
  // The program is ending on a signal: unsaved changes are written now and kept for the next
  // start; nothing is autosaved any more.
  void KeepForNextStart();
  // A confirmed exit: the autosave goes; nothing is autosaved any more.
  void EndCleanly();

  const AutosaveFiles& store() const { return store_; }

 private:
  void Report(const AutosaveOutcome& outcome);

  Session& session_;
  HelpBar& helpBar_;
  Prompts& prompts_;
  const bool& terminating_;
  AutosaveFiles store_;
  AutosaveWriter saver_;
  QTimer timer_;
  bool ended_ = false;
  std::string lastFailure_;
};

}  // namespace sonimox
