// The autosave timer, the recovery question and the end of a run.
#include "ui/autosave_run.h"

#include <QDateTime>
#include <QDir>
#include <cstdio>

#include "edit/replace_song.h"
#include "edit/session.h"
#include "ui/help_bar.h"
#include "ui/help_messages.h"
#include "ui/prompts.h"

namespace sonimox {

QString AutosaveFolder() {
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // An empty or relative XDG_STATE_HOME is ignored, and ~/.local/state is used instead.
  const QString base = !state.isEmpty() && QDir::isAbsolutePath(state)
                           ? state
                           : QDir::homePath() + QStringLiteral("/.local/state");
  return base + QStringLiteral("/Korvell/Sonimox");
}

QString RecoveryQuestion(int64_t savedAt) {
  // savedAt is seconds since the epoch, shown in local time.
  const QString when = QDateTime::fromSecsSinceEpoch(savedAt).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  return QStringLiteral(
             "Sonimox did not end properly last time. It left an autosave of a song with changes that were "
             "not saved, made on %1.\nDo you want to restore it? If you answer No, the autosave is deleted.")
      .arg(when);
}

AutosaveRun::AutosaveRun(Session& session, HelpBar& helpBar, Prompts& prompts, const bool& terminating,
                         const QString& folder)
    : session_(session),
      helpBar_(helpBar),
      prompts_(prompts),
      terminating_(terminating),
      store_(folder.toStdString()),
      saver_(session.door, store_) {
  timer_.setObjectName(QStringLiteral("autosaveTimer"));
  // Each timeout runs one autosave period.
  connect(&timer_, &QTimer::timeout, this, [this] { Update(); });
}

bool AutosaveRun::Open() {
  // When opening fails, the timer never starts, because SetPeriod checks IsOpen.
  if (store_.Open()) return true;
  helpBar_.ShowText(HelpBarLines("Autosave is off: the folder " + store_.Folder() + " cannot be used (" +
                                     ErrorReason(store_.Error()) + ")"));
  return false;
}

void AutosaveRun::SetMinutes(int minutes) {
  // Negative minutes count as 0, which stops the timer.
  SetPeriod(std::chrono::minutes(std::max(0, minutes)));
}

void AutosaveRun::SetPeriod(std::chrono::milliseconds period) {
  // Once the run has ended, the timer stays stopped whatever period is asked for.
  if (ended_ || period.count() <= 0 || !store_.IsOpen()) {
    timer_.stop();
    return;
  }
  // QTimer takes int milliseconds, so longer periods are capped at INT32_MAX. The 120-minute
  // maximum, 7,200,000 ms, fits well within it.
  timer_.start(int(std::min<std::chrono::milliseconds::rep>(period.count(), INT32_MAX)));
}

void AutosaveRun::OfferRecovery(QWidget* parent, int latencyBytes) {
  if (!store_.IsOpen()) return;
  for (const FoundAutosave& found : store_.Orphans()) {
    const bool restore = prompts_.AskYesNo(
        parent, {kConfirmCaption, RecoveryQuestion(found.savedAt).toStdString(), MessageIcon::question});
    if (terminating_) return;  // the program ends meanwhile: the autosave stays for the next start
    if (!restore) {
      // Answering No deletes this autosave, and the loop asks about the next one.
      store_.Discard(found);
      continue;
    }
    // Restored as Load Song loads a song.
    session_.sound().SetLatency(latencyBytes);
    const SongFileLoad load = LoadSongFile(session_.door, SongSource::song, found.path);
    if (!load.loaded) {
      // Kept under another name, so that it is not offered again but is not lost either.
      std::rename(found.path.c_str(), (found.path + ".unreadable").c_str());
      prompts_.Message(parent, Bummer(load.failure.text + "\n\n" + found.path));
      continue;
    }
    if (load.soundResult != 0) prompts_.Message(parent, session_.sound().StartMessage(load.soundResult));
    session_.MarkUnsaved();  // what was restored is in no song file yet
    // The restored file becomes this run's autosave, and the writer is told it is written.
    if (store_.Adopt(found)) saver_.MarkWritten();
    // Only one autosave is restored; any others are not asked about in this call.
    return;
  }
}

AutosaveOutcome AutosaveRun::Update() {
  // After an end, or without an open folder, nothing is written and a default outcome is returned.
  if (ended_ || !store_.IsOpen()) return {};
  const AutosaveOutcome outcome = saver_.Update();
  Report(outcome);
  return outcome;
}

void AutosaveRun::KeepForNextStart() {
  if (ended_) return;
  // Update runs before ended_ is set, so the unsaved changes are written; in the other order,
  // Update would return at once.
  Update();
  ended_ = true;
  timer_.stop();
}

void AutosaveRun::EndCleanly() {
  if (ended_) return;
  // ended_ is set first so that no later Update or timer period can write the file again after it
  // is removed.
  ended_ = true;
  timer_.stop();
  if (store_.IsOpen()) store_.Remove();
}

void AutosaveRun::Report(const AutosaveOutcome& outcome) {
  // A successful write clears the remembered failure, so a later failure is shown again even if
  // its text is the same. Other non-failure actions keep it.
  if (outcome.action != AutosaveAction::failed) {
    if (outcome.action == AutosaveAction::written) lastFailure_.clear();
    return;
  }
  // Said once on the help bar, not in a box every period.
  const std::string text =
      "Autosave failed: " + outcome.failure.path + ": " + ErrorReason(outcome.failure.error);
  // A failure with the same text as the last one shown is not repeated.
  if (text == lastFailure_) return;
  lastFailure_ = text;
  helpBar_.ShowText(HelpBarLines(text));
}

}  // namespace sonimox
