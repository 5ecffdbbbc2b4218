// The instrument editor's wave display: one wave of 256 points as one white pixel per column on
// black, 256 x 256 pixels, and drawing into that wave with the mouse. While a note of the edited
// Instrument sounds on the channel of the last note, it shows that channel's working wave, so the
// effects are seen at work; otherwise the Instrument's own wave.
#pragma once

#include <array>
#include <cstdint>

#include <QFrame>
#include <QImage>
#include <QPoint>

#include "edit/song_door.h"

namespace sonimox {

inline constexpr int kWaveDisplaySize = 256;  // client pixels each way: one column per point
inline constexpr int kWaveDisplayFrame = 3;   // the dialog frame around the client area
inline constexpr int kWaveDisplayId = 12345;
inline constexpr int kWaveRefreshMs = 40;  // the screen's timer 99

// The row a point value is drawn in: row 0 (the top) holds the most negative values.
inline constexpr int WaveRow(int16_t value) {
  return (value + 32768) >> 8;
}
static_assert(WaveRow(-32768) == 0 && WaveRow(32767) == 255);

// The display's window rectangle on the screen, frame included: its client area starts at
// (340, 40), or (490, 70) with large fonts.
QRect WaveDisplayGeometry(bool largeFonts);

class WaveDisplay : public QFrame {
  Q_OBJECT
 public:
  WaveDisplay(SongDoor& door, bool largeFonts, QWidget* parent);
  ~WaveDisplay() override;

  // The wave to show, copied under the engine lock: working wave `currentWave` of channel
  // `lastNoteChannel` when that channel plays the current Instrument, otherwise the Instrument's
  // own wave `currentWave` (zeros when there is no such Instrument).
  Wave SourceWave() const;

  // Draws what changed: for every column whose row differs from the row last drawn there, black at
  // the old row and white at the new one. A full refresh clears the picture first and draws every
  // column.
  void Refresh(bool full);

  // What the window shows, 256 x 256 (the client area).
  const QImage& picture() const { return picture_; }

  // The mouse in client coordinates: a press sets the point and starts a stroke, a move with the
  // button held draws a line back to the last point, the release ends the stroke (one undo step).
  void PressAt(QPoint client);
  void MoveTo(QPoint client);
  void Release();
  bool drawing() const { return last_.x() >= 0; }

 signals:
  // A stroke ended; `changed` when it changed the wave.
  void strokeEnded(bool changed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Point x of the stroke's wave and of the sounding working wave becomes the value of row y.
  void SetPoint(int x, int y);
  QPoint ClientPoint(const QPointF& widgetPoint) const;

  SongDoor& door_;
  QImage picture_;
  std::array<uint8_t, kWaveDisplaySize> drawnRows_{};  // the row last drawn in each column
  QPoint last_{-1, -1};  // the last mouse point of a stroke; x -1 while the button is up
};

}  // namespace sonimox
