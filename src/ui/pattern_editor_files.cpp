// The pattern editor's "Load" and "Save": one pattern in a pattern file.
#include <string>
#include <vector>

#include "edit/file_loads.h"
#include "edit/help_ids.h"
#include "files/pattern_file.h"
#include "ui/pattern_editor.h"
#include "ui/prompts.h"
#include "ui/screen_parts.h"

namespace sonimox {

namespace {

// The filter lists description and pattern pairs separated by '|', and the prompts take it as it
// stands.
const QString kPatternFilter = QStringLiteral("Sonimox Pattern (*.smp)|*.smp|All Files (*.*)|*.*||");
const QString kPatternExtension = QStringLiteral(".smp");

}  // namespace

// The hold lives in an inner scope, so it is released once the dialog and the write are over,
// before the focus moves.
void PatternEditor::SavePatternCommand() {
  AppContext& ctx = context();
  {
    // Held through the file dialog, so nothing repeats from the sound buffer meanwhile.
    FileCommandHold hold(ctx.session);
    if (const auto path = ctx.prompts->SaveFile(this, kPatternFilter, kPatternExtension)) {
      WriteFailure failure;
      const PatternFileCode code =
          SavePattern(ctx.session.song, ctx.session.song.currentPattern, path->toStdString(), &failure);
      // A failed write is shown with the details that SavePattern left in `failure`.
      if (code == kPatternOk)
        ShowHelp(kHelpPatternSaved);
      else
        Warn(PatternFileMessage(code, failure));
    }
  }
  FocusKeyCatcher();
}

// Here the hold lasts the whole command, including the refresh after the pattern is added.
void PatternEditor::LoadPatternCommand() {
  AppContext& ctx = context();
  FileCommandHold hold(ctx.session);
  const auto path = ctx.prompts->OpenFile(this, kPatternFilter, kPatternExtension);
  // A cancelled dialog changes nothing and only gives the focus back.
  if (!path) {
    FocusKeyCatcher();
    return;
  }
  std::vector<PatternCell> cells;
  std::string name;
  const PatternFileCode code = ReadPatternFile(path->toStdString(), cells, name);
  if (code == kPatternOk) {
    // A pattern that reads correctly is added through the door, which chooses the help and any
    // warning in its report.
    const PatternReport report = AddLoadedPattern(ctx.session.door, std::move(cells), std::move(name));
    ShowHelp(report.help);
    if (report.message) Warn(*report.message);
  } else {
    Warn(PatternFileMessage(code));
  }
  // Lists, cursor and grid are refreshed whether or not the file could be read.
  RefreshControls();
  ResetCursor();
  RedrawGrid();
  FocusKeyCatcher();
}

}  // namespace sonimox
