// The songs a screen opens from outside its file dialogs: a file dropped on it, the file named on the
// command line (once the first screen shows, after the splash), and the take-over that Load Song and
// Import share with them.
#include <utility>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "edit/help_ids.h"
#include "edit/replace_song.h"
#include "ui/editor_screen.h"
#include "ui/screen_parts.h"
#include "ui/splash_screen.h"

namespace sonimox {

namespace {

// The first local file among the dragged URLs that holds a whole Song; empty when there is none.
QString DroppedSongFile(const QMimeData* data) {
  return FirstDroppedFile(data, [](const std::string& path) { return SongSourceOfName(path) != SongSource::none; });
}

}  // namespace

bool EditorScreen::OpenSongFile(const QString& path, bool ask) {
  const SongSource source = SongSourceOfFile(path.toStdString());
  if (source == SongSource::module) ShowHelp(kHelpImport);
  if (ask && !AskYesNo(kLoseSongQuestion)) {
    FocusKeyCatcher();
    return false;
  }
  if (ask) StopPlayback();  // (at start nothing plays yet)
  bool loaded = false;
  {
    FileCommandHold hold(ctx_.session);
    loaded = TakeOverSongFile(source, path);
  }
  SongReplaced();
  FocusKeyCatcher();
  return loaded;
}

namespace {

// Said on the help bar when a load or an import ended without a new Song.
constexpr char kSongKept[] = "Nothing was loaded: the current song is kept as it was.";
constexpr char kSongKeptImport[] = "Nothing was imported: the current song is kept as it was.";

}  // namespace

bool EditorScreen::TakeOverSongFile(SongSource source, const std::optional<QString>& path) {
  SongFileLoad load;
  if (path) {
    // The output restarts with the current latency.
    ctx_.session.sound().SetLatency(ctx_.settings.latencyBytes);
    load = LoadSongFile(ctx_.session.door, source, path->toStdString());
  }
  if (!load.loaded) {
    Warn(load.failure);
    ShowHelpText(source == SongSource::module ? kSongKeptImport : kSongKept);
    return false;
  }
  ctx_.ReportSoundResult(this, load.soundResult);
  if (load.soundResult == 0 && source == SongSource::song) ShowHelp(kHelpSongLoaded);
  return true;
}

void EditorScreen::CheckSplash() {
  if (!ctx_.shell.splashPending) return;
  ctx_.shell.splashPending = 0;
  splashShowing_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        {
          SplashScreen splash(this);
          splash.exec();
        }
        splashShowing_ = false;
        OpenStartFile();
      },
      Qt::QueuedConnection);
}

void EditorScreen::OpenStartFile() {
  if (ctx_.shell.startFile.empty()) return;
  OpenSongFile(QString::fromStdString(std::exchange(ctx_.shell.startFile, {})), false);
}

void EditorScreen::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedSongFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void EditorScreen::dropEvent(QDropEvent* event) {
  const QString path = DroppedSongFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // The question waits until the drop is over: the program the file came from is not kept waiting.
  QMetaObject::invokeMethod(
      this, [this, path] { OpenSongFile(path); }, Qt::QueuedConnection);
}

}  // namespace sonimox
