// Start-up, the screen loop and shutdown.
#include "ui/screen_switcher.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QSettings>

#include "edit/replace_song.h"
#include "engine/engine_door.h"
#include "ui/app_context.h"
#include "ui/autosave_run.h"
#include "ui/dialog_units.h"
#include "ui/editor_screen.h"
#include "ui/instrument_editor.h"
#include "ui/keyboard.h"
#include "ui/midi_module_screen.h"
#include "ui/midi_module_settings.h"
#include "ui/pattern_editor.h"
#include "ui/prompts.h"
#include "ui/sample_editor.h"
#include "ui/settings_store.h"
#include "ui/song_editor.h"

namespace sonimox {

std::unique_ptr<EditorScreen> CreateScreen(AppContext& ctx, ScreenId id) {
  switch (id) {
    case kSongEditor: return std::make_unique<SongEditor>(ctx);
    case kPatternEditor: return std::make_unique<PatternEditor>(ctx);
    case kInstrumentEditor: return std::make_unique<InstrumentEditor>(ctx);
    case kSampleEditor: return std::make_unique<SampleEditor>(ctx);
    case kMidiModule: return std::make_unique<MidiModule>(ctx);
    case kEndProgram: break;
  }
  return nullptr;
}

std::unique_ptr<QSettings> OpenSettingsStore() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvell"),
                                     QStringLiteral("Sonimox"));
}

void TakeDisplayMetrics(AppContext& ctx, int verticalBaseUnit) {
  if (verticalBaseUnit <= 16) {
    ctx.shell.largeFonts = 0;
    ctx.shell.dialogUnitHeight = 16;
  } else {
    ctx.shell.largeFonts = 1;
    ctx.shell.dialogUnitHeight = int16_t(verticalBaseUnit);
  }
}

ScreenSwitcher::ScreenSwitcher(AppContext& ctx, ScreenFactory screens, SettingsFactory settings)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      ctx_(ctx),
      screens_(std::move(screens)),
      settings_(std::move(settings)) {
  setObjectName(QStringLiteral("ScreenSwitcher"));
  resize(DluX(12), DluY(9));
  // The switcher only owns the screen loop; it never appears.
  setAttribute(Qt::WA_DontShowOnScreen);
}

ScreenSwitcher::~ScreenSwitcher() { Shutdown(); }

int ScreenSwitcher::exec() {
  Startup();
  QMetaObject::invokeMethod(this, &ScreenSwitcher::RunScreenLoop, Qt::QueuedConnection);
  const int result = QDialog::exec();
  Shutdown();
  return result;
}

void ScreenSwitcher::Startup() {
  ctx_.shell.screenRect = ScreenRect{};
  ctx_.shell.splashPending = 1;
  ctx_.settings = Settings{};
  if (auto store = settings_()) LoadSettings(*store, ctx_.settings);
  ctx_.session.door.history.SetBudget(UndoBudgetBytes(ctx_.settings));

  // Qt places controls with base units of 6 x 13 pixels (see dialog_units.h).
  TakeDisplayMetrics(ctx_, 13);
  ctx_.helpBar.Create(ctx_.shell.dialogUnitHeight);

  ctx_.midiWindow = nullptr;
  const UserMessage midiError = ctx_.OpenMidiInputs();
  if (!midiError.Empty()) ctx_.prompts->Message(nullptr, midiError);

  // A new Song with the default arpeggio tables; the shared selections and the live-note counter
  // start over with it.
  SetChannelsInUse(ctx_.session.engine, 4);
  ReplaceWithNewSong(ctx_.session.door);
  EditorState& ed = ctx_.session.editor;

  ctx_.StartAudioReporting(nullptr);

  InstallKeyboardFilter(ctx_.keyboard);
  SetKeyboardTarget(ctx_.keyboard, nullptr);

  ed.amplifyPercent = 100;
  ed.newPatternLength = 64;
  ed.snapValue = 64;
  SetMidiAmplification(ctx_.session.engine, 100);
  ctx_.midi.setups = {};  // reserved channels, instrument, control and program change, active: 0
  ed.sampleClipboard.clear();
  ed.mixPercent = 50;
  ed.crossfadeFrames = 500;
  ctx_.midi.selectedMidiDevice = 0;
  ed.quantizeValue = 1;
  SetMidiEchoDelay(ctx_.session.engine, 32768);
  ed.renderSeconds = 10;
  // The MIDI module's set-up of the last run.
  if (auto store = settings_()) {
    LoadMidiModuleSettings(*store, ctx_.midi, ctx_.session.engine);
    ctx_.fileFolders.Load(*store);
  } else {
    FirstUseMidiSetup(ctx_.midi);
  }
  shutDown_ = false;

  // An autosave that a run which did not end cleanly left behind is offered before the first
  // screen; from then on unsaved changes are autosaved every period.
  ctx_.terminating = false;
  if (!ctx_.autosaveFolder.isEmpty()) {
    ctx_.autosave = std::make_unique<AutosaveRun>(ctx_.session, ctx_.helpBar, *ctx_.prompts, ctx_.terminating,
                                                 ctx_.autosaveFolder);
    if (ctx_.autosave->Open()) {
      ctx_.autosave->OfferRecovery(nullptr, ctx_.settings.latencyBytes);
      ctx_.autosave->SetMinutes(ctx_.settings.autosaveMinutes);
    }
  }
}

void ScreenSwitcher::RunScreenLoop() {
  if (ctx_.terminating) {  // a signal during start-up
    done(0);
    return;
  }
  ctx_.shell.nextScreen = kSongEditor;
  ctx_.HoldEngineLock();
  while (ctx_.shell.nextScreen != kEndProgram) {
    std::unique_ptr<EditorScreen> screen = screens_(ctx_, ScreenId(ctx_.shell.nextScreen));
    if (!screen) break;
    setWindowTitle(ScreenTitle(ctx_.shell.nextScreen));
    screen->OpenScreen();
    screen->exec();
    screen->CloseScreen();
  }
  done(0);
}

void ScreenSwitcher::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  ctx_.session.sound().Stop();
  // A confirmed exit takes the autosave with it; after a signal it stays for the next start.
  if (ctx_.autosave) {
    if (!ctx_.terminating) ctx_.autosave->EndCleanly();
    ctx_.autosave.reset();
  }
  FreeSong(ctx_.session.song);
  RemoveKeyboardFilter(ctx_.keyboard);
  ctx_.session.editor.sampleClipboard.clear();
  ctx_.session.editor.sampleClipboard.shrink_to_fit();
  ctx_.helpBar.Delete();
  if (auto store = settings_()) {
    SaveSettings(*store, ctx_.settings);
    SaveMidiModuleSettings(*store, ctx_.midi, ctx_.session.engine);
    ctx_.fileFolders.Save(*store);
  }
  while (ctx_.engineLockHolds() > 0) ctx_.ReleaseEngineLock();
}

void ScreenSwitcher::Terminate(int) {
  if (ctx_.terminating || shutDown_) return;
  ctx_.terminating = true;
  if (ctx_.autosave) ctx_.autosave->KeepForNextStart();
  ctx_.prompts->Decline();
  ctx_.shell.nextScreen = kEndProgram;
  // Close what is open from the front: open lists, then the modal dialogs (questions, file
  // dialogs, the wait box of a render, the screen) as if cancelled. Each returns to its caller
  // once this handler is done, and the screen loop then sees the end.
  for (int guard = 0; guard < 64; ++guard) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
  }
  for (int guard = 0; guard < 64; ++guard) {
    QWidget* front = QApplication::activeModalWidget();
    if (!front || front == this) break;
    if (auto* wait = qobject_cast<QProgressDialog*>(front)) wait->cancel();
    if (auto* dialog = qobject_cast<QDialog*>(front))
      dialog->done(QDialog::Rejected);  // a screen ignores reject(), as it ignores Escape
    else
      front->close();
    if (QApplication::activeModalWidget() == front) break;  // it would not close
  }
  done(0);
}

}  // namespace sonimox
