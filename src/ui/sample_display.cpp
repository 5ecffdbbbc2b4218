// The sample display: composed off-screen, copied to the window in one step.
#include "ui/sample_display.h"

#include <algorithm>
#include <cstdlib>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "ui/device_pictures.h"

namespace sonimox {

namespace {

// The raised panel takes 3 pixels on each side. For that reason the picture is drawn at
// contentsRect's corner and mouse columns are measured from it.
constexpr int kFrameWidth = 3;  // the dialog frame around the client area
constexpr int kCentreRow = 120;
constexpr double kColumnScale = 0.0017301039;  // about 1 / 578
constexpr int kWheelNotch = 120;

}  // namespace

// The product column × width × scale is truncated, and then its lowest bit is cleared. For
// example, column 3 of a 1000-frame view gives 5.19, then 5, then frame 4. Column 577 of a
// 578-frame view gives about 577, which becomes 576.
int SampleColumnFrame(int column, int64_t width) {
  const auto k = static_cast<int64_t>(double(column) * double(width) * kColumnScale);
  return static_cast<int>(k & ~int64_t{1});
}

// The corners are inclusive. 14..597 by 32..277 is 584 × 246 pixels, which is the 578 × 240
// picture plus the 3-pixel frame on each side; the large-font rectangle has the same size.
QRect SampleDisplayRect(bool largeFonts) {
  return largeFonts ? QRect(QPoint(124, 62), QPoint(707, 307)) : QRect(QPoint(14, 32), QPoint(597, 277));
}

SampleDisplay::SampleDisplay(SongDoor& door, bool largeFonts, QWidget* parent) : QFrame(parent), door_(door) {
  setObjectName(QStringLiteral("sampleDisplay"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(kFrameWidth);
  setGeometry(SampleDisplayRect(largeFonts));
  setFocusPolicy(Qt::NoFocus);
  // paintEvent covers the whole widget itself (the frame plus the picture), so Qt does not need to
  // clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_ = DevicePicture(this, {kSampleDisplayWidth, kSampleDisplayHeight}, sample_colour::kBackground);
}

// Returns null both when there is no sample and when the sample is empty, so callers only need to
// test for null.
const std::vector<int16_t>* SampleDisplay::Played() const {
  const Song& song = door_.song;
  const std::vector<int16_t>* frames = PlayedSample(song, song.currentInstrument);
  return frames && !frames->empty() ? frames : nullptr;
}

void SampleDisplay::Redraw() {
  Compose();
  update();
}

void SampleDisplay::ShowSelection() {
  band_ = BandFromSelection(door_.editor);
  Redraw();
}

void SampleDisplay::Compose() {
  const EditorState& ed = door_.editor;
  if (!FitsDevice(image_, this))
    image_ = DevicePicture(this, {kSampleDisplayWidth, kSampleDisplayHeight}, sample_colour::kBackground);
  image_.fill(sample_colour::kBackground);
  // Including lo + 1 in the maximum makes a click without a drag show a one-column band. The band
  // is then clipped to columns 0..577 and skipped when it lies wholly outside them.
  if (band_.shown) {
    const int lo = std::min(band_.x1, band_.x2);
    const int hi = std::max({band_.x1, band_.x2, lo + 1});
    const int left = std::max(lo, 0), right = std::min(hi, kSampleDisplayWidth);
    if (left < right) FillLogicalColumns(image_, left, right, sample_colour::kBand);
  }
  // The centre line is drawn before the points and the wave, so both cover it where they cross.
  DrawLine(image_, {0, kCentreRow}, {kSampleDisplayWidth, kCentreRow}, sample_colour::kCentreLine);

  const std::vector<int16_t>* played = Played();
  const int64_t w = int64_t{ed.viewEnd} - ed.viewStart;
  // With no sample, or a view of zero or negative width, only the background, the band and the
  // centre line are shown.
  if (!played || w <= 0) return;
  const Song& song = door_.song;
  const Instrument& in = song.Instr(song.currentInstrument);
  const std::pair<int32_t, QRgb> points[] = {{in.startPoint, sample_colour::kStart},
                                             {in.loopPoint, sample_colour::kLoop},
                                             {in.endPoint, sample_colour::kEnd}};
  for (const auto& [point, colour] : points) {
    // A point outside the view window is not drawn, so no line is ever clamped to an edge.
    if (point < ed.viewStart || point > ed.viewEnd) continue;
    const int x = ColumnOfFrame(ed, point);
    DrawLine(image_, {x, 0}, {x, kSampleDisplayHeight}, colour);
  }

  const std::vector<int16_t>& x = *played;
  // A frame before 0 or past the sample's end is drawn as value 0 rather than read from the
  // vector.
  auto row = [&](int64_t frame) {
    return SampleRow(frame >= 0 && frame < int64_t(x.size()) ? x[size_t(frame)] : 0);
  };
  // The wave starts at the view's first frame, and each column is joined to the previous one by a
  // line, so steep changes between columns stay connected.
  QPoint at(0, row(ed.viewStart));
  for (int i = 0; i < kSampleDisplayWidth; ++i) {
    const QPoint next(i, row(ed.viewStart + int64_t{SampleColumnFrame(i, w)}));
    DrawLine(image_, at, next, sample_colour::kWave);
    at = next;
  }
}

void SampleDisplay::paintEvent(QPaintEvent* event) {
  if (!FitsDevice(image_, this)) Compose();  // moved to a screen of another pixel density
  QFrame::paintEvent(event);
  QPainter p(this);
  // The picture goes inside the frame that QFrame::paintEvent has just drawn.
  p.drawImage(contentsRect().topLeft(), image_);
}

// The column can be negative or beyond 577 when the mouse is over the frame or outside the widget
// during a drag. Compose clips the band, and the drag's selection is made from these raw columns.
int SampleDisplay::Column(const QMouseEvent* event) const {
  return event->position().toPoint().x() - contentsRect().left();
}

void SampleDisplay::mousePressEvent(QMouseEvent* event) {
  // Other buttons, and clicks when there is no sample, go to QFrame. A right click is handled on
  // release, not on press.
  if (event->button() != Qt::LeftButton || !Played()) return QFrame::mousePressEvent(event);
  // Qt keeps the mouse with this widget until the button is released.
  dragging_ = true;
  // The band starts as a single column at the press point. Later moves change only x2.
  band_ = {true, Column(event), Column(event)};
  Redraw();
}

void SampleDisplay::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QFrame::mouseMoveEvent(event);
  band_.x2 = Column(event);
  Redraw();
}

void SampleDisplay::mouseReleaseEvent(QMouseEvent* event) {
  // The selection in editor state is set only on release; each move just redraws the band.
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    band_.x2 = Column(event);
    Redraw();
    door_.editor.sampleSelection = SelectionFromDrag(door_.editor, band_.x1, band_.x2);
    emit selectionDragged();
    return;
  }
  // A right click names its frame on release. It requires a played sample, like the left drag.
  if (event->button() == Qt::RightButton && Played()) {
    emit pointClicked(FrameAtColumn(door_.editor, Column(event)));
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

void SampleDisplay::wheelEvent(QWheelEvent* event) {
  const int turn = event->angleDelta().y();
  // Only vertical turns count. A purely horizontal scroll, or any scroll without a sample, goes on
  // to QFrame.
  if (turn == 0 || !Played()) return QFrame::wheelEvent(event);
  // A notch of a wheel is 120; finer wheels and touch pads add up to whole notches.
  wheelTurn_ += turn;
  // Turning away from the user zooms in, and turning toward the user zooms out. The remainder
  // under a notch is kept, so three events of 40 add up to one zoom in.
  for (; wheelTurn_ >= kWheelNotch; wheelTurn_ -= kWheelNotch) emit zoomRequested(true);
  for (; wheelTurn_ <= -kWheelNotch; wheelTurn_ += kWheelNotch) emit zoomRequested(false);
}

}  // namespace sonimox
