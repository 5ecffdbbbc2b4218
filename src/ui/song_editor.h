// The song editor (screen 0, "Sonimox - Song Edit"): the current Subsong's layout picture and
// its fields, the Subsongs, playback, the processor meter, the song files, Clear All and Render
// to Disk.
#pragma once

#include <array>
#include <vector>

#include <QTimer>

#include "edit/arrangement_ops.h"
#include "ui/editor_screen.h"
#include "ui/song_layout_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollBar;

namespace sonimox {

class CpuMeter;
struct ControlRow;

inline constexpr int kSongEditorFollowTimer = 123;  // 100 ms: playback follow and processor meter

class SongEditor : public EditorScreen {
  Q_OBJECT
 public:
  explicit SongEditor(AppContext& ctx);
  ~SongEditor() override;

  // Rewrites every control from the Song.
  void RefreshControls();
  // Enables the render seconds unless "Until the song ends" is on.
  void ShowRenderChoices();
  SongLayoutView* layoutView() const { return view_; }

  // The song storage commands and Render to Disk.
  void LoadSongCommand();
  void SaveSongCommand();
  void ImportCommand();
  void ClearAllCommand();
  void RenderToDiskCommand();

  // The "Stop" button: stop playback, release "Pause", redraw, help 44.
  void StopAction();

  // The scroll bar, the pictures and every control, read again from the Song.
  void SongChanged() override;
  // Moved: the 100 ms timer's work (the view follows playback, the processor meter). Stopped:
  // "Pause" is released and the playing position leaves the ruler.
  void PlaybackUpdate(PlaybackChange change) override;

  // An arrangement operation's report: besides the common part, a stop releases "Pause", the
  // pictures are redrawn and the controls rewritten as the report asks.
  using EditorScreen::ApplyReport;
  void ApplyReport(const ArrangementReport& report);

 protected:
  void OnOpen() override;
  void OnClose() override;
  void KeyMessage(const KeyStroke& key) override;
  void StopPlayback() override { StopAction(); }
  void AfterPaint() override { CheckSplash(); }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void BuildControls();
  void AddLanes(std::vector<ControlRow>& rows);
  // The start, loop and end positions: a bar or a row field.
  ControlRow PositionField(int line, bool isRow);
  void SetPositionPart(SongPosition which, bool isRow, int value, bool stepped);

  void SetMuteBoxes();
  void RenamePatternAt(int row);
  void Redraw();

  SongLayoutView* view_ = nullptr;
  QComboBox* subsongList_ = nullptr;
  QComboBox* grooveList_ = nullptr;
  QComboBox* channelList_ = nullptr;
  QListWidget* patternList_ = nullptr;
  CpuMeter* meter_ = nullptr;
  QPushButton* pauseButton_ = nullptr;
  QCheckBox* songLoopBox_ = nullptr;
  QTimer followTimer_;
};

}  // namespace sonimox
