// The sample editor (screen 3, "Sonimox - Sample Edit"): the current Instrument's played sample in
// the sample display, the view window and selection, the start, loop and end points, the sample
// operations, the loop flags, WAV load and save, sharing and deleting the sample, and live notes.
#pragma once

#include <array>
#include <vector>

#include "edit/sample_sharing.h"
#include "ui/editor_screen.h"
#include "ui/sample_display.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace sonimox {

struct ControlRow;

// Which point a right click in the display sets (check boxes 1230, 1232, 1233).
enum class PointMode { start = 0, loop = 1, end = 2 };

class SampleEditor : public EditorScreen {
  Q_OBJECT
 public:
  explicit SampleEditor(AppContext& ctx);
  ~SampleEditor() override;

  SampleDisplay* display() const { return display_; }
  QScrollBar* scrollBar() const { return scrollBar_; }
  PointMode pointMode() const { return pointMode_; }

  // Every value field, the texts, the loop boxes, the sharing list and the scroll bar from the
  // Song, and the enabling rule.
  void RefreshValues();
  // Load Sample with the open-file dialog; LoadSampleFrom without it (a dropped file).
  void LoadSampleCommand();
  void LoadSampleFrom(const QString& path);
  void SaveSampleCommand();
  void DeleteSampleCommand();

  // The view and selection commands (buttons 1193, 1192, 1195, 1194, 1204, 1205, 1210, 1213);
  // the wheel over the display zooms as the buttons do.
  void ShowAllCommand();
  void ShowRangeCommand();
  void ZoomInCommand();
  void ZoomOutCommand();
  void SelectNoneCommand();
  void SelectAllCommand();
  void SelectLoopCommand();
  void SelectPreviousCommand();

  // The Song changed under the screen (an undo or redo): a view that no longer fits shows the whole
  // sample; then the values and the picture.
  void SongChanged() override;
  // MIDI notes play the current Instrument, as the note keys do.
  void MidiEventsQueued() override;

 protected:
  void OnOpen() override;
  void KeyMessage(const KeyStroke& key) override;

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void AddPointRows(std::vector<ControlRow>& rows);
  // The frames of the played sample (0 without one).
  int Frames() const;
  bool HasPlayedSample() const { return Frames() > 0; }

  // An operation's report, then the drag band from the selection, the picture and the values.
  void AfterOperation(const EditReport& report);
  void AfterView(HelpId help);
  void SetPointMode(PointMode mode);
  void SetPointAt(int frame);
  void ScrollAction(int action);
  void EnableControls();
  void FillSharingList();

  SampleDisplay* display_ = nullptr;
  QPushButton* pasteButton_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QComboBox* sharingList_ = nullptr;
  std::vector<SampleSharingEntry> sharing_;
  QCheckBox* loopBox_ = nullptr;
  QCheckBox* bidirBox_ = nullptr;
  QButtonGroup* modeGroup_ = nullptr;
  QLabel* lengthText_ = nullptr;
  QLabel* nameText_ = nullptr;
  PointMode pointMode_ = PointMode::start;
  bool movingThumb_ = false;
};

}  // namespace sonimox
