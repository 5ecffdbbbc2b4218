// The song editor's storage commands (load, save, import, Clear All) and Render to Disk.
#include <memory>

#include <QCoreApplication>
#include <QProgressDialog>
#include <QSaveFile>

#include "edit/layout_selection.h"
#include "edit/replace_song.h"
#include "engine/mixer.h"
#include "engine/render.h"
#include "files/dmu_import.h"
#include "files/song_file.h"
#include "ui/prompts.h"
#include "ui/song_editor.h"

namespace sonimox {

namespace {

constexpr int kHelpSongSaved = 56;
constexpr int kHelpSongLoaded = 57;
constexpr int kHelpImport = 67;

const QString kLoseEverything = QStringLiteral(
    "If you continue you'll lose all current Songdata, Patterndata and Instrumentdata\nAre you sure you want to "
    "continue?");
const QString kSongSaveFilter = QStringLiteral("Sonimox Song (*.sms)|*.sms|All Files (*.*)|*.*||");
const QString kSongLoadFilter =
    QStringLiteral("Sonimox Song (*.sms)|*.sms|Zipped Sonimox Song (*.zip)|*.zip|All Files (*.*)|*.*||");
const QString kWavFilter = QStringLiteral("Wav file (*.wav)|*.wav||");
const QString kRenderWaitText = QStringLiteral("Please wait while Sonimox is rendering the song to a wav file.");
const QString kRenderCannotCreate =
    QStringLiteral("Couldn't save sample.\nCheck if the filename or filelocation is valid");
const QString kRenderWriteFailed =
    QStringLiteral("Couldn't save sample.\nCheck if there's still enough diskspace left and try again");

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

int SongEditor::RestartAfterLoad() {
  AppContext& ctx = context();
  EngineLock hold(ctx.engine.lock);
  ctx.audio->Stop();
  if (!ctx.song.subsongs.empty()) {
    Subsong& first = ctx.song.subsongs.front();
    if (first.channelCount == 0) first.channelCount = 4;
    ctx.engine.channelsInUse = first.channelCount;
  }
  return ctx.StartAudioReporting(this);
}

void SongEditor::LoadSongCommand() {
  AppContext& ctx = context();
  if (!ctx.prompts->AskYesNo(this, kLoseEverything, QStringLiteral("Oh oh..."), PromptIcon::Warning)) return;
  StopAction();
  {
    // Held through the file dialog: the timer renders nothing while the Song is being replaced.
    EngineLock hold(ctx.engine.lock);
    ctx.audio->Clear();
    FreeSong(ctx.song);
    InstallDefaultArpeggioTables(ctx.song);
    int code = kSongLoaded;
    if (const auto path = ctx.prompts->OpenFile(this, kSongLoadFilter, QStringLiteral(".sms"))) {
      code = LoadSong(ctx.engine, path->toStdString()).code;
      const FileMessage message = SongLoadMessage(code);
      if (!message.Empty()) Warn(Text(message.text), Text(message.caption));
    } else {
      NewSong(ctx.engine);  // the old Song is already gone
    }
    ctx.editor.layoutScroll = 0;
    ctx.editor.songCursor = LayoutPoint{0, 0};
    ctx.door.history.Clear();
    ctx.engine.liveNoteChannel = 0;
    ctx.song.currentPattern = 1;
    ctx.song.currentSubsong = 0;
    if (RestartAfterLoad() == 0 && code == kSongLoaded) ShowHelp(kHelpSongLoaded);
  }
  view_->SetScroll(0);
  Redraw();
  RefreshControls();
}

void SongEditor::SaveSongCommand() {
  AppContext& ctx = context();
  {
    EngineLock hold(ctx.engine.lock);
    ctx.audio->Clear();
    if (const auto path = ctx.prompts->SaveFile(this, kSongSaveFilter, QStringLiteral(".sms"))) {
      const SongSaveCode code = SaveSong(ctx.song, path->toStdString());
      const FileMessage message = SongSaveMessage(code);
      if (message.Empty())
        ShowHelp(kHelpSongSaved);
      else
        Warn(Text(message.text), Text(message.caption));
    }
  }
  FocusKeyCatcher();
}

void SongEditor::ImportCommand() {
  AppContext& ctx = context();
  ShowHelp(kHelpImport);
  if (!ctx.prompts->AskYesNo(this, kLoseEverything, QStringLiteral("Oh oh..."), PromptIcon::Warning)) return;
  StopAction();
  {
    EngineLock hold(ctx.engine.lock);
    ctx.audio->Clear();
    FreeSong(ctx.song);
    InstallDefaultArpeggioTables(ctx.song);
    if (const auto path = ctx.prompts->OpenFile(this, QString::fromLatin1(kMugicianFileFilter), QString())) {
      const std::string file = path->toStdString();
      const int code = ImportMugician(ctx.engine, file);
      if (code != kMugicianOk)
        Warn(QString::fromStdString(MugicianResultMessage(code, file)), QString::fromLatin1(kMugicianCaption));
    } else {
      NewSong(ctx.engine);
    }
    ResetSharedSelections(ctx.editor);
    ctx.door.history.Clear();
    ctx.engine.liveNoteChannel = 0;
    ctx.song.currentPattern = 1;
    ctx.song.currentSubsong = 0;
    RestartAfterLoad();
  }
  view_->SetScroll(0);
  Redraw();
  RefreshControls();
}

void SongEditor::ClearAllCommand() {
  AppContext& ctx = context();
  ApplyReport(ClearAll(ctx.door, [this](const UserMessage& q) { return AskYesNo(q); }));
  view_->SetScroll(ctx.editor.layoutScroll);
}

void SongEditor::RenderToDiskCommand() {
  AppContext& ctx = context();
  PlaybackEngine& engine = ctx.engine;
  {
    // Held for the whole command: the output plays the silence that Clear wrote.
    EngineLock hold(engine.lock);
    ctx.audio->Clear();
    MixerState* mixer = ctx.audio->OutputMixer();
    std::unique_ptr<MixerState> ownMixer;
    if (!mixer) {
      // Without a sound output of its own the render prepares a mixer as starting audio would,
      // keeping the tick countdown that was running.
      const uint16_t countdown = engine.frameCountdown;
      const uint16_t tickFrames = engine.samplesPerTick;
      ownMixer = std::make_unique<MixerState>();
      StartMixer(engine, *ownMixer);
      engine.frameCountdown = countdown;
      engine.samplesPerTick = tickFrames;
      mixer = ownMixer.get();
    }
    ClearEchoLines(*mixer);
    ResetChannels(engine);

    if (const auto path = ctx.prompts->SaveFile(this, kWavFilter, QStringLiteral(".wav"))) {
      // Written beside the target and renamed over it only when complete: a failed or cancelled
      // render leaves any old file as it was.
      QSaveFile file(*path);
      if (!file.open(QIODevice::WriteOnly)) {
        Warn(kRenderCannotCreate);
      } else {
        const int seconds = ctx.editor.renderSeconds;
        // Keys typed meanwhile must not reach the screen (Space would stop the render's playback).
        EditorScreen* target = SetKeyboardTarget(ctx, nullptr);
        QProgressDialog box(kRenderWaitText, QStringLiteral("Cancel"), 0, 2 * seconds, this);
        box.setObjectName(QStringLiteral("id166"));
        box.setWindowTitle(QStringLiteral("Sonimox"));
        box.setWindowModality(Qt::ApplicationModal);
        box.setMinimumDuration(0);
        box.setAutoClose(false);
        box.setAutoReset(false);
        box.setValue(0);
        QCoreApplication::processEvents();
        const WavSink sink = [&file](const uint8_t* data, size_t size) {
          return file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
        };
        const RenderProgress progress = [&box](int done, int) {
          box.setValue(done);
          QCoreApplication::processEvents();
          return !box.wasCanceled();
        };
        const RenderStatus status = RenderToWav(engine, *mixer, seconds, sink, progress);
        box.close();
        SetKeyboardTarget(ctx, target);
        if (status == RenderStatus::ok) {
          if (!file.commit()) Warn(kRenderWriteFailed);
        } else {
          file.cancelWriting();
          if (status == RenderStatus::writeFailed) Warn(kRenderWriteFailed);
        }
      }
    }
    ctx.audio->Clear();
    ClearEchoLines(*mixer);
    ResetChannels(engine);
  }
  Redraw();
  FocusKeyCatcher();
}

}  // namespace sonimox
