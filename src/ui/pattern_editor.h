// The pattern editor (screen 1, "Sonimox - Pattern Edit"): the grid of the current pattern with
// its cursor, note and command entry from the PC keyboard and MIDI, pattern play with live
// recording on the quantize grid, the pattern operations and the pattern files.
#pragma once

#include <atomic>

#include "edit/cell_entry.h"
#include "edit/pattern_ops.h"
#include "ui/editor_screen.h"
#include "ui/pattern_grid_view.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace sonimox {

// The quantize list's entries, in rows: "No Quantize", "Second", ... "Sixteenth".
inline constexpr int kQuantizeValues[] = {1, 2, 3, 4, 6, 8, 12, 16};

class PatternEditor : public EditorScreen {
  Q_OBJECT
 public:
  explicit PatternEditor(AppContext& ctx);
  ~PatternEditor() override;

  PatternGridView* gridView() const { return view_; }
  bool patternPlaying() const { return patternPlaying_; }
  bool editMode() const;

  // Rewrites the pattern list, the instrument and quantize lists' selections and the name button.
  void RefreshControls();
  void RedrawGrid();

  // "Play Pattern", "Stop" and "Play Song".
  void PlayPatternAction();
  void StopAction();
  void PlaySongAction();
  // "Load" and "Save": the pattern files.
  void LoadPatternCommand();
  void SavePatternCommand();
  // The name button (help 9) and a double-click in the pattern list (help 10).
  void RenameCurrentPattern(HelpId help);

  // A pattern operation's report: besides the common part, the cursor goes to row 0 and field 0
  // and the lists are rewritten as the report asks.
  using EditorScreen::ApplyReport;
  void ApplyReport(const PatternReport& report);

  void SongChanged() override;
  void PlaybackUpdate(PlaybackChange change) override;
  // Every queued note on of the selected device plays the instrument editor's current Instrument
  // and, in edit mode, is written at the cursor.
  void MidiEventsQueued() override;

 protected:
  void OnOpen() override;
  void OnClose() override;
  void KeyMessage(const KeyStroke& key) override;
  void StopPlayback() override { StopAction(); }
  void PaintScreen(QPainter&) override { view_->Compose(); }
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void BuildControls();
  void FillInstrumentList();
  void ChoosePattern(int line);

  // The cursor: the engine's pattern row and the field.
  int CursorRow();
  void SetCursorRow(int row);
  // Moves the row by `delta`, wrapping from 63 to 0 and back.
  void StepCursorRow(int delta);
  // Moves the row by `delta`, stopping at rows 0 and 63.
  void MoveCursorRowWithin(int delta);
  void ResetCursor();
  // The cursor keys (and Page Up/Down, Home, End): true when `code` was one of them.
  bool MoveCursor(int code);
  // Writes a MIDI note at the cursor in edit mode.
  void RecordMidiNote(int note);
  CellPlace PlaceAt(int row);

  // Called on the audio thread at every row of pattern play: posts one redraw to the UI thread
  // unless one is still on its way.
  void RowEntered();
  void FollowRow();

  PatternGridView* view_ = nullptr;
  QPushButton* nameButton_ = nullptr;
  QComboBox* instrumentList_ = nullptr;
  QComboBox* quantizeList_ = nullptr;
  QListWidget* patternList_ = nullptr;
  QPushButton* editButton_ = nullptr;
  bool patternPlaying_ = false;
  std::atomic<bool> rowPending_{false};
};

}  // namespace sonimox
