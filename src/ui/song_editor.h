// The song editor (screen 0, "Sonimox - Song Edit"): the current Subsong's layout picture and
// its fields, the Subsongs, playback, the processor meter, the song files, Clear All and Render
// to Disk.
#pragma once

#include <array>
#include <functional>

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

inline constexpr int kSongEditorFollowTimer = 123;  // 100 ms: playback follow and processor meter

// A numeric field with its value button and "-" and "+" buttons.
struct ValueField {
  int valueId, minusId, plusId;
  int step, minimum, maximum;
  int help;
  enum Kind { plain, row, wrapping } kind = plain;
};

class SongEditor : public EditorScreen {
  Q_OBJECT
 public:
  explicit SongEditor(AppContext& ctx);
  ~SongEditor() override;

  // Rewrites every control from the Song.
  void RefreshControls();
  SongLayoutView* layoutView() const { return view_; }
  QTimer& followTimer() { return followTimer_; }

  // The "-" or "+" button of a field, or a value typed into its popup (`typed`).
  void StepField(int valueId, int direction);
  void EnterField(int valueId);

  // The song storage commands and Render to Disk.
  void LoadSongCommand();
  void SaveSongCommand();
  void ImportCommand();
  void ClearAllCommand();
  void RenderToDiskCommand();

  // The "Stop" button: stop playback, release "Pause", redraw, help 44.
  void StopAction();

 protected:
  void OnOpen() override;
  void OnClose() override;
  void KeyMessage(const KeyStroke& key) override;
  void StopPlayback() override { StopAction(); }
  void PaintScreen(QPainter&) override;
  void AfterPaint() override { CheckSplash(); }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void BuildControls();
  void BuildLanes();
  void BuildValueField(const ValueField& field, int x, int y, int valueWidth);
  QPushButton* Button(int id, int x, int y, int w, int h, const QString& caption);
  QLabel* Label(int x, int y, const QString& text);
  QComboBox* List(int id, int x, int y, int w, const QStringList& entries);

  // Reads and writes the field's value in the Song (or the render seconds).
  int FieldValue(int valueId) const;
  void StoreField(int valueId, int value);
  const ValueField* FindField(int valueId) const;

  void ApplyReport(const ArrangementReport& report);
  bool AskYesNo(const UserMessage& question);
  void Warn(const QString& text, const QString& caption = QStringLiteral("Bummer"));
  // The audio restart after a load or import: channel count 0 becomes 4; returns StartAudio's code.
  int RestartAfterLoad();
  void SetMuteBoxes();
  void RenamePatternAt(int row);
  void FollowTick();
  void Redraw();

  SongLayoutView* view_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QComboBox* subsongList_ = nullptr;
  QComboBox* snapList_ = nullptr;
  QComboBox* patlenList_ = nullptr;
  QComboBox* grooveList_ = nullptr;
  QComboBox* channelList_ = nullptr;
  QListWidget* patternList_ = nullptr;
  QLabel* cpuText_ = nullptr;
  QProgressBar* cpuBar_ = nullptr;
  QPushButton* pauseButton_ = nullptr;
  QCheckBox* songLoopBox_ = nullptr;
  std::array<QPushButton*, kChannels> muteButtons_{};
  QTimer followTimer_;
};

// The processor meter: the 16 entries added up as a 16-bit integer, shifted right by 4.
int CpuMeterValue(const std::array<int, 16>& history);

}  // namespace sonimox
