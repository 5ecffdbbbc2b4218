// The instrument editor's list commands (rename, new, delete, delete sample) and its instrument and
// waveform files.
#include <memory>

#include "edit/file_loads.h"
#include "edit/help_ids.h"
#include "edit/instrument_ops.h"
#include "edit/sample_ops.h"
#include "files/instrument_file.h"
#include "files/waveform_file.h"
#include "ui/help_messages.h"
#include "ui/instrument_editor.h"
#include "ui/prompts.h"
#include "ui/song_text_qt.h"
#include "ui/wave_display.h"
#include "ui/screen_parts.h"

namespace sonimox {

namespace {

// Each filter is description and pattern pairs separated by bars and closed by a double bar, given
// to the prompts' OpenFile and SaveFile along with the default extension.
const QString kInstrumentFilter = QStringLiteral("Sonimox Instrument (*.smi)|*.smi|All Files (*.*)|*.*||");
const QString kWaveformFilter = QStringLiteral("Sonimox Waveform (*.smw)|*.smw|All Files (*.*)|*.*||");

// A negative index, or one at or past the instrument count, gives false, so the file commands that
// need an Instrument return before any dialog opens.
bool HasCurrentInstrument(const Song& song) {
  return song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
}

}  // namespace

// The help appears before the prompt. After the rename, the controls are rebuilt so the list shows
// the new name. The note about replaced characters comes last, so the refresh does not hide it.
// The focus goes back to the catcher whether the entry was accepted or not.
void InstrumentEditor::RenameCommand() {
  AppContext& ctx = context();
  ShowHelp(kHelpRenameInstrument);
  const ValueEntry entry = ctx.prompts->EnterValue(this);
  if (entry.accepted) {
    const SongText name = TypedText(entry.text);
    RenameInstrument(ctx.session.door, name.text);
    RefreshControls();
    if (name.replaced) ShowHelpText(kReplacedCharactersText);
  }
  FocusKeyCatcher();
}

void InstrumentEditor::NewInstrumentCommand() {
  // The current Instrument can change, so the wave display is redrawn whole.
  AfterOperation(NewInstrument(context().session.door), true);
}

void InstrumentEditor::DeleteInstrumentCommand() {
  // AskUser() goes to the operation as it stands, and the report it returns takes the same
  // full-refresh path as a new Instrument.
  AfterOperation(DeleteInstrument(context().session.door, AskUser()), true);
}

void InstrumentEditor::DeleteSampleCommand() {
  AfterOperation(DeleteSample(context().session.door, AskUser()), true);
}

// The file commands hold the engine lock from before their dialog to their end, with the output
// cleared: it plays silence while a dialog is open.

void InstrumentEditor::LoadInstrumentCommand() {
  AppContext& ctx = context();
  {
    // The hold lasts only for this block, so the wave display refresh and the focus after it run
    // once the lock is released.
    FileCommandHold hold(ctx.session);
    if (const auto path = ctx.prompts->OpenFile(this, kInstrumentFilter, QStringLiteral(".smi"))) {
      // Ownership moves to the song only for the two accepted codes. Otherwise the pointer frees
      // the partly read Instrument when the block ends.
      auto instrument = std::make_unique<Instrument>();
      const InstrumentFileCode code = ReadInstrumentFile(path->toStdString(), *instrument);
      // An Instrument read without its sample frames is added all the same, without a sample.
      Warn(InstrumentFileMessage(code));
      if (code == kInstrumentOk || code == kInstrumentNoSampleMemory) {
        const EditReport report = AddLoadedInstrument(ctx.session.door, std::move(instrument));
        // Rebuilt before the report is shown, so the list already holds the added Instrument when
        // its help, note and warning appear.
        RefreshControls();
        ShowHelp(report.help);
        if (!report.note.empty()) ShowHelpText(HelpBarLines(report.note));
        if (report.message) Warn(*report.message);
      }
    }
  }
  display_->Refresh(true);
  FocusKeyCatcher();
}

void InstrumentEditor::SaveInstrumentCommand() {
  AppContext& ctx = context();
  const Song& song = ctx.session.song;
  {
    FileCommandHold hold(ctx.session);
    // Returning here leaves the block, which releases the hold. It also skips the refresh and the
    // focus at the end.
    if (!HasCurrentInstrument(song)) return;
    const int index = song.currentInstrument;
    if (song.Instr(index).sharedSample != 0) {
      // Refused before any dialog: its sample belongs to another Instrument.
      Warn(InstrumentFileMessage(kInstrumentSharedSample));
    } else if (const auto path = ctx.prompts->SaveFile(this, kInstrumentFilter, QStringLiteral(".smi"))) {
      WriteFailure failure;
      const InstrumentFileCode code = SaveInstrument(song, index, path->toStdString(), &failure);
      if (code != kInstrumentOk)
        Warn(InstrumentFileMessage(code, failure));
      else if (song.Instr(index).HasSample())
        ShowHelp(kHelpInstrumentSaved);
    }
  }
  display_->Refresh(true);
  FocusKeyCatcher();
}

void InstrumentEditor::LoadWaveformCommand() {
  AppContext& ctx = context();
  const Song& song = ctx.session.song;
  const int w = ctx.session.editor.currentWave;
  {
    FileCommandHold hold(ctx.session);
    if (!HasCurrentInstrument(song) || w < 0 || w >= kWaves) return;
    const auto path = ctx.prompts->OpenFile(this, kWaveformFilter, QStringLiteral(".smw"));
    // A cancelled dialog returns focus to the catcher but leaves the wave display as it was.
    if (!path) {
      FocusKeyCatcher();
      return;
    }
    // Read in place into a copy: a short file, or a read that fails part way, keeps the other points.
    Wave wave = song.Instr(song.currentInstrument).waves[size_t(w)];
    const WaveformFileCode code = ReadWaveformFile(path->toStdString(), wave);
    // The wave is applied whatever the read code, so a partial read still sets the points it
    // reached. Only the message depends on the code.
    const EditReport report = SetWaveFromFile(ctx.session.door, wave);
    if (code == kWaveformOk)
      ShowHelp(report.help);
    else
      Warn(WaveformFileMessage(code));
  }
  display_->Refresh(true);
  FocusKeyCatcher();
}

void InstrumentEditor::SaveWaveformCommand() {
  AppContext& ctx = context();
  const Song& song = ctx.session.song;
  const int w = ctx.session.editor.currentWave;
  {
    FileCommandHold hold(ctx.session);
    if (!HasCurrentInstrument(song) || w < 0 || w >= kWaves) return;
    if (const auto path = ctx.prompts->SaveFile(this, kWaveformFilter, QStringLiteral(".smw"))) {
      WriteFailure failure;
      const WaveformFileCode code =
          SaveWaveform(song.Instr(song.currentInstrument).waves[size_t(w)], path->toStdString(), &failure);
      if (code == kWaveformOk)
        ShowHelp(kHelpWaveformSaved);
      else
        Warn(WaveformFileMessage(code, failure));
    }
  }
  // The wave display is not refreshed here, since saving changes no points.
  FocusKeyCatcher();
}

}  // namespace sonimox
