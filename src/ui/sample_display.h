// The sample display of the sample editor: the current Instrument's played sample in the view
// window, its start, loop and end points, and the drag band of the selection, composed in a
// 578 x 240 image and copied to the window in one step. Mouse actions become signals: a left drag
// selects frames, a right click names a frame for a point, the wheel asks for a zoom.
#pragma once

#include <QFrame>
#include <QImage>

#include "edit/song_door.h"
#include "ui/sample_view.h"

namespace sonimox {

// The display's colours.
namespace sample_colour {
inline constexpr QRgb kBackground = 0xFF000000;
inline constexpr QRgb kBand = 0xFF0000FF;        // the selection's drag band
inline constexpr QRgb kCentreLine = 0xFF007700;  // row 120
inline constexpr QRgb kStart = 0xFF00FFFF;
inline constexpr QRgb kLoop = 0xFFFFFF00;
inline constexpr QRgb kEnd = 0xFFFF0000;
inline constexpr QRgb kWave = 0xFFFFFFFF;
}  // namespace sample_colour

// The row of a frame value: -32768 at the top, +32767 at the bottom.
constexpr int SampleRow(int value) {
  return (value + 32768) / 274;
}
static_assert(SampleRow(-32768) == 0 && SampleRow(32767) == kSampleDisplayHeight - 1);
// The frame drawn in column i of a view `width` frames wide, counted from viewStart: every other
// frame only.
int SampleColumnFrame(int column, int64_t width);

// Outer rectangle (dialog frame included) in the sample editor's client pixels.
QRect SampleDisplayRect(bool largeFonts);

class SampleDisplay : public QFrame {
  Q_OBJECT
 public:
  SampleDisplay(SongDoor& door, bool largeFonts, QWidget* parent);

  const QImage& image() const { return image_; }
  const DragBand& band() const { return band_; }

  // Composes the picture from the Song and the view, and shows it.
  void Redraw();
  // The same without asking for a repaint.
  void Compose();
  // After every operation: the drag band follows the selection (none without one), then Redraw.
  void ShowSelection();

 signals:
  void selectionDragged();       // a left drag ended: editor.sampleSelection holds its frames
  void pointClicked(int frame);  // a right click at `frame`
  void zoomRequested(bool in);   // the wheel turned over the display

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Frames of the played sample, or none.
  const std::vector<int16_t>* Played() const;
  // The client column of a mouse position.
  int Column(const QMouseEvent* event) const;

  SongDoor& door_;
  QImage image_;
  DragBand band_;
  bool dragging_ = false;
  int wheelTurn_ = 0;  // eighths of a degree not yet turned into zooms
};

}  // namespace sonimox
