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
#include "ui/autosave_run.h"
#include "ui/keyboard.h"
#include "ui/prompts.h"
#include "ui/song_editor.h"
#include "ui/screen_parts.h"

namespace sonimox {

namespace {

const QString kSongSaveFilter = QStringLiteral("Sonimox Song (*.sms)|*.sms|All Files (*.*)|*.*||");
const QString kSongLoadFilter =
    QStringLiteral("Sonimox Song (*.sms)|*.sms|Zipped Sonimox Song (*.zip)|*.zip|All Files (*.*)|*.*||");
const QString kWavFilter = QStringLiteral("Wav file (*.wav)|*.wav||");
const QString kRenderWaitText = QStringLiteral("Please wait while Sonimox is rendering the song to a wav file.");

}  // namespace

void SongEditor::LoadSongCommand() {
  AppContext& ctx = context();
  if (!AskYesNo(kLoseSongQuestion)) return;
  StopAction();
  bool loaded = false;
  {
    // Held through the file dialog: the timer renders nothing until the new Song is in place.
    FileCommandHold hold(ctx.session);
    loaded = TakeOverSongFile(SongSource::song,
                              ctx.prompts->OpenFile(this, kSongLoadFilter, QStringLiteral(".sms")));
  }
  if (loaded) view_->SetScroll(0);
  Redraw();
  RefreshControls();
}

void SongEditor::SaveSongCommand() {
  AppContext& ctx = context();
  {
    FileCommandHold hold(ctx.session);
    if (const auto path = ctx.prompts->SaveFile(this, kSongSaveFilter, QStringLiteral(".sms"))) {
      WriteFailure failure;
      const SongSaveCode code = SaveSong(ctx.session.song, path->toStdString(), &failure);
      if (code == kSongSaved) {
        ShowHelp(kHelpSongSaved);
        // Nothing is unsaved now: the autosave goes at once.
        ctx.session.MarkSaved();
        if (ctx.autosave) ctx.autosave->Update();
      } else {
        Warn(SongSaveMessage(code, failure));
      }
    }
  }
  FocusKeyCatcher();
}

void SongEditor::ImportCommand() {
  AppContext& ctx = context();
  ShowHelp(kHelpImport);
  if (!AskYesNo(kLoseSongQuestion)) return;
  StopAction();
  bool imported = false;
  {
    FileCommandHold hold(ctx.session);
    imported = TakeOverSongFile(SongSource::module,
                                ctx.prompts->OpenFile(this, QString::fromLatin1(kMugicianFileFilter), QString()));
  }
  if (imported) view_->SetScroll(0);
  Redraw();
  RefreshControls();
}

void SongEditor::ClearAllCommand() {
  AppContext& ctx = context();
  ApplyReport(ClearAll(ctx.session.door, AskUser()));
  view_->SetScroll(ctx.session.editor.layoutScroll);
}

void SongEditor::RenderToDiskCommand() {
  AppContext& ctx = context();
  PlaybackEngine& engine = ctx.session.engine;
  {
    // Held for the whole command: the output plays the silence that Clear wrote.
    FileCommandHold hold(ctx.session);
    std::unique_ptr<MixerState> ownMixer;
    MixerState* mixer = &MixerForRender(engine, ctx.session.sound(), ownMixer);
    ClearEchoLines(*mixer);
    ResetChannels(engine);

    if (const auto path = ctx.prompts->SaveFile(this, kWavFilter, QStringLiteral(".wav"))) {
      // Keys typed meanwhile must not reach the screen (Space would stop the render's playback).
      KeyTarget* target = SetKeyboardTarget(ctx.keyboard, nullptr);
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
        box->setMaximum(total);  // a render with stems counts its files' chunks as it goes
        box->setValue(done);
        QCoreApplication::processEvents();
        return !box->wasCanceled();
      };
      WriteFailure failure;
      const RenderLength length = ctx.session.editor.renderUntilEnd
                                      ? RenderLength::UntilEnd()
                                      : RenderLength::Seconds(ctx.session.editor.renderSeconds);
      const std::string file = path->toStdString();
      const RenderFileResult result =
          ctx.session.editor.renderStems
              ? RenderWithStems(engine, *mixer, file, StemsFolderFor(file), length, progress, &failure)
              : RenderToFile(engine, *mixer, file, length, progress, &failure);
      if (box) box->close();
      box.reset();
      SetKeyboardTarget(ctx.keyboard, target);
      Warn(RenderFileMessage(result, failure));
    }
    ctx.session.sound().Clear();
    ClearEchoLines(*mixer);
    ResetChannels(engine);
  }
  Redraw();
  FocusKeyCatcher();
}

}  // namespace sonimox
