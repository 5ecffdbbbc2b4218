// The song editor's storage commands (load, save, import, Clear All) and Render to Disk.
#include <memory>

#include <QCoreApplication>
#include <QProgressDialog>

#include "edit/help_ids.h"
#include "edit/render_to_file.h"
#include "edit/replace_song.h"
#include "engine/mixer.h"
#include "files/dmu_import.h"
#include "files/song_file.h"
#include "ui/keyboard.h"
#include "ui/prompts.h"
#include "ui/song_editor.h"

namespace sonimox {

namespace {

const UserMessage kLoseEverything{
    kConfirmCaption,
    "If you continue you'll lose all current Songdata, Patterndata and Instrumentdata\nAre you sure you want to "
    "continue?",
    MessageIcon::warning};
const QString kSongSaveFilter = QStringLiteral("Sonimox Song (*.sms)|*.sms|All Files (*.*)|*.*||");
const QString kSongLoadFilter =
    QStringLiteral("Sonimox Song (*.sms)|*.sms|Zipped Sonimox Song (*.zip)|*.zip|All Files (*.*)|*.*||");
const QString kWavFilter = QStringLiteral("Wav file (*.wav)|*.wav||");
const QString kRenderWaitText = QStringLiteral("Please wait while Sonimox is rendering the song to a wav file.");

// The read Song takes over, and the sound output restarts with the current latency.
int TakeOver(AppContext& ctx, Song read) {
  ctx.audio->SetLatency(ctx.settings.latencyBytes);
  return ReplaceSong(ctx.door, std::move(read));
}

// Said on the help bar when a load or an import ended without a new Song.
constexpr char kSongKept[] = "Nothing was loaded: the current song is kept as it was.";
constexpr char kSongKeptImport[] = "Nothing was imported: the current song is kept as it was.";

}  // namespace

void SongEditor::LoadSongCommand() {
  AppContext& ctx = context();
  if (!AskYesNo(kLoseEverything)) return;
  StopAction();
  bool loaded = false;
  {
    // Held through the file dialog: the timer renders nothing until the new Song is in place.
    EngineLock hold(ctx.engine.lock);
    ctx.audio->Clear();
    // The current Song stays until a file has been chosen and read without an error.
    if (const auto path = ctx.prompts->OpenFile(this, kSongLoadFilter, QStringLiteral(".sms"))) {
      Song song;
      const SongLoadResult result = ReadSongFile(path->toStdString(), song);
      if (result.code == kSongLoaded) {
        const int sound = TakeOver(ctx, std::move(song));
        loaded = true;
        ctx.ReportSoundResult(this, sound);
        if (sound == 0) ShowHelp(kHelpSongLoaded);
      } else {
        Warn(SongLoadMessage(result.code));
      }
    }
  }
  if (loaded) {
    view_->SetScroll(0);
  } else {
    ShowHelpText(kSongKept);
  }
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
      if (code == kSongSaved)
        ShowHelp(kHelpSongSaved);
      else
        Warn(SongSaveMessage(code));
    }
  }
  FocusKeyCatcher();
}

void SongEditor::ImportCommand() {
  AppContext& ctx = context();
  ShowHelp(kHelpImport);
  if (!AskYesNo(kLoseEverything)) return;
  StopAction();
  bool imported = false;
  {
    EngineLock hold(ctx.engine.lock);
    ctx.audio->Clear();
    // As with a load, the current Song stays unless the module is read without an error.
    if (const auto path = ctx.prompts->OpenFile(this, QString::fromLatin1(kMugicianFileFilter), QString())) {
      const std::string file = path->toStdString();
      Song song;
      const int code = ReadMugicianFile(file, song);
      if (code == kMugicianOk) {
        imported = true;
        ctx.ReportSoundResult(this, TakeOver(ctx, std::move(song)));
      } else {
        Warn(MugicianResultMessage(code, file));
      }
    }
  }
  if (imported) {
    view_->SetScroll(0);
  } else {
    ShowHelpText(kSongKeptImport);
  }
  Redraw();
  RefreshControls();
}

void SongEditor::ClearAllCommand() {
  AppContext& ctx = context();
  ApplyReport(ClearAll(ctx.door, AskUser()));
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
      // Keys typed meanwhile must not reach the screen (Space would stop the render's playback).
      EditorScreen* target = SetKeyboardTarget(ctx, nullptr);
      // The wait box appears once the file exists, so a name that cannot be used gives only its
      // message.
      std::unique_ptr<QProgressDialog> box;
      const RenderProgress progress = [this, &box](int done, int total) {
        if (!box) {
          box = std::make_unique<QProgressDialog>(kRenderWaitText, QStringLiteral("Cancel"), 0, total, this);
          box->setObjectName(QStringLiteral("id166"));
          box->setWindowTitle(QStringLiteral("Sonimox"));
          box->setWindowModality(Qt::ApplicationModal);
          box->setMinimumDuration(0);
          box->setAutoClose(false);
          box->setAutoReset(false);
        }
        box->setValue(done);
        QCoreApplication::processEvents();
        return !box->wasCanceled();
      };
      const RenderFileResult result =
          RenderToWavFile(engine, *mixer, path->toStdString(), ctx.editor.renderSeconds, progress);
      if (box) box->close();
      box.reset();
      SetKeyboardTarget(ctx, target);
      Warn(RenderFileMessage(result));
    }
    ctx.audio->Clear();
    ClearEchoLines(*mixer);
    ResetChannels(engine);
  }
  Redraw();
  FocusKeyCatcher();
}

}  // namespace sonimox
