// The song layout view: both pictures are composed off-screen and copied to the window in one step.
#include "ui/song_layout_view.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "edit/arrangement_ops.h"
#include "edit/help_ids.h"
#include "edit/layout_selection.h"
#include "edit/selections.h"
#include "ui/device_pictures.h"
#include "ui/song_text_qt.h"

namespace sonimox {

namespace {

constexpr int kScrollMaximum = 255;
constexpr int kPageBars = 8;
constexpr int kLaneRows = kLaneHeight - 1;  // pixel rows of a lane above its separator
constexpr int kRulerBars = 7;               // bar numbers written on the ruler
constexpr int kLastMarkerRowInBar6 = 16;    // a position in the 7th bar shows up to this row

// "Courier New" 8 and 10 points at 96 dpi: 11 and 13 pixels, without smoothing, so every text
// pixel has the text colour.
QFont PictureFont(int pixelSize) {
  QFont font(QStringLiteral("Liberation Mono"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(pixelSize);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

void DrawPolyline(QImage& image, std::initializer_list<QPoint> points, QRgb colour) {
  for (auto p = points.begin(); p + 1 != points.end(); ++p) DrawLine(image, *p, *(p + 1), colour);
}

}  // namespace

QPoint LayoutOrigin(bool largeFonts) { return largeFonts ? QPoint(192, 214) : QPoint(112, 154); }

SongLayoutView::SongLayoutView(SongDoor& door, QPoint layoutOrigin, QWidget* parent)
    : QWidget(parent), door_(door), engine_(door.engine), editor_(door.editor), origin_(layoutOrigin) {
  setObjectName(QStringLiteral("songLayoutView"));
  setGeometry(origin_.x() - kRulerMargin, origin_.y() - kRulerHeight, kRulerWidth,
              kRulerHeight + kLayoutPictureHeight);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  layout_ = DevicePicture(this, {kLayoutPictureWidth, kLayoutPictureHeight}, layout_colour::kBackground);
  ruler_ = DevicePicture(this, {kRulerWidth, kRulerHeight}, layout_colour::kRuler);
}

void SongLayoutView::AttachScrollBar(QScrollBar* bar) {
  scrollBar_ = bar;
  bar->setRange(0, kScrollMaximum);
  bar->setSingleStep(1);
  bar->setPageStep(kPageBars);
  bar->setValue(editor_.layoutScroll);
  connect(bar, &QAbstractSlider::actionTriggered, this, &SongLayoutView::ScrollAction);
  connect(bar, &QAbstractSlider::sliderReleased, this, &SongLayoutView::ScrollDragEnded);
  bar->installEventFilter(this);  // its wheel scrolls by bars, as over the pictures
}

void SongLayoutView::RedrawLayout() {
  ComposeLayout();
  update(kRulerMargin, kRulerHeight, kLayoutPictureWidth, kLayoutPictureHeight);
}

void SongLayoutView::RedrawRuler() {
  ComposeRuler();
  update(0, 0, kRulerWidth, kRulerHeight);
}

void SongLayoutView::ComposeLayout() {
  const Song& song = engine_.song;
  EditorState& ed = editor_;
  ed.selectedEntry = LayoutEntryRef{};
  ed.selectedPattern = -1;
  if (!FitsDevice(layout_, this))
    layout_ = DevicePicture(this, {kLayoutPictureWidth, kLayoutPictureHeight}, layout_colour::kBackground);
  layout_.fill(layout_colour::kBackground);

  QPainter p(&layout_);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QFont font = PictureFont(11);
  p.setFont(font);
  const int ascent = QFontMetrics(font).ascent();
  const LayoutPoint cursor = ed.songCursor;
  const bool haveSubsong = song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size();

  for (int c = 0; c < kChannels && haveSubsong; ++c) {
    const ChannelLayout& lane = song.CurrentSubsong().layout[size_t(c)];
    const int top = kLaneHeight * c;
    const bool cursorInLane = top < cursor.y && cursor.y < top + kLaneHeight;
    // The first entry that starts in the bar at the left edge.
    int k = 0;
    int start = 0;
    while (k < kLayoutEntries && start / kPatternRows < ed.layoutScroll) start += lane[size_t(k++)].length;
    if (k < kLayoutEntries && start / kPatternRows == ed.layoutScroll) {
      int x = start - kPatternRows * ed.layoutScroll;
      if (x > 0) {
        // The tail of the entry that began before the picture: no name.
        const LayoutEntry& before = lane[size_t(k - 1)];
        QRgb colour = before.pattern == 0 ? layout_colour::kEmptyBlock : layout_colour::kBlock;
        if (cursorInLane && 0 < cursor.x && cursor.x < x - kBlockGap) {
          colour = layout_colour::kCursorBlock;
          ed.selectedPattern = before.pattern;
        }
        if (x - kBlockGap > 0) p.fillRect(0, top, x - kBlockGap, kLaneRows, QColor::fromRgb(colour));
      }
      for (; x < kLayoutPictureWidth && k < kLayoutEntries; ++k) {
        const LayoutEntry& e = lane[size_t(k)];
        int w = e.length - kBlockGap;
        if (x + w > kLayoutPictureWidth - 1) w = kLayoutPictureWidth - 1 - x;
        QRgb colour = e.pattern == 0 ? layout_colour::kEmptyBlock : layout_colour::kBlock;
        if (cursorInLane && x < cursor.x && cursor.x < x + w) {
          colour = layout_colour::kCursorBlock;
          ed.selectedEntry = LayoutEntryRef{c, k};
          ed.selectedPattern = e.pattern;
          ed.cursorOffset = SnapColumn(cursor.x, ed.snapValue) - x;
        }
        if (w > 0) {
          p.fillRect(x, top, w, kLaneRows, QColor::fromRgb(colour));
          // The gap after the block stays black. The name is clipped to the block plus two columns.
          const bool named = e.pattern >= 0 && size_t(e.pattern) < song.patternNames.size();
          if (named) {
            p.setClipRect(x + 2, top, w, kLaneHeight);
            p.setPen(QColor::fromRgb(layout_colour::kText));
            p.drawText(x + 2, top + ascent, ShownText(song.patternNames[size_t(e.pattern)]));
            p.setClipping(false);
          }
        }
        x += e.length;
      }
    }
    p.fillRect(0, top + kLaneRows, kLayoutPictureWidth, 1, QColor::fromRgb(layout_colour::kBackground));
  }
  p.end();

  if (0 <= cursor.x && cursor.x < kLayoutPictureWidth) {
    const int column = SnapColumn(cursor.x, ed.snapValue);
    DrawLine(layout_, {column, 0}, {column, kLayoutPictureHeight}, layout_colour::kCursorLine);
  }
}

void SongLayoutView::ComposeRuler() {
  const Song& song = engine_.song;
  const int scroll = editor_.layoutScroll;
  if (!FitsDevice(ruler_, this))
    ruler_ = DevicePicture(this, {kRulerWidth, kRulerHeight}, layout_colour::kRuler);
  ruler_.fill(layout_colour::kRuler);

  for (int j = 0; j <= 24; ++j) {
    const int x = kRulerMargin + 16 * j;
    // A long tick per bar, a short one every 16 rows.
    DrawLine(ruler_, {x, 20}, {x, j % 4 == 0 ? 10 : 15}, layout_colour::kCursorLine);
  }
  {
    QPainter p(&ruler_);
    const QFont font = PictureFont(13);
    p.setFont(font);
    p.setPen(QColor::fromRgb(layout_colour::kText));
    const int ascent = QFontMetrics(font).ascent();
    for (int k = 0; k < kRulerBars; ++k) p.drawText(64 * k, ascent, QString::number(scroll + k));
  }

  // x of a position, or -1 when it is not on the ruler.
  auto columnOf = [scroll](int bar, int row) {
    const int bars = bar - scroll;
    const bool shown = (bars >= 0 && bars < kVisibleBars) || (bars == kVisibleBars && row <= kLastMarkerRowInBar6);
    return shown ? kRulerMargin + kPatternRows * bars + row : -1;
  };
  if (song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size()) {
    const Subsong& sub = song.CurrentSubsong();
    constexpr QRgb red = layout_colour::kMarker;
    if (const int x = columnOf(sub.startBar, sub.startRow); x >= 0)
      DrawPolyline(ruler_, {{x, 18}, {x + 5, 8}, {x - 5, 8}, {x, 18}}, red);  // a triangle pointing down
    if (const int x = columnOf(sub.loopBar, sub.loopRow); x >= 0)
      DrawPolyline(ruler_, {{x, 8}, {x, 18}, {x + 5, 18}}, red);  // a hook open to the right
    if (const int x = columnOf(sub.endBar, sub.endRow); x >= 0)
      DrawPolyline(ruler_, {{x, 8}, {x, 18}, {x - 5, 18}}, red);  // a hook open to the left
  }

  int songBar = 0;
  int songRow = 0;
  {
    // The timer thread moves the position; read bar and row as one.
    EngineLock hold(engine_.lock);
    songBar = engine_.songBar;
    songRow = engine_.songRow;
  }
  if (const int x = columnOf(songBar, songRow); x >= 0)
    DrawPolyline(ruler_, {{x, 18}, {x + 3, 12}, {x - 3, 12}, {x, 18}}, layout_colour::kPlaying);
}

void SongLayoutView::PressAt(QPoint clientPoint) {
  const int px = clientPoint.x() - origin_.x();
  const int py = clientPoint.y() - origin_.y();
  const bool inColumns = 0 <= px && px < kLayoutPictureWidth;
  if (inColumns && 0 < py && py < kLayoutPictureHeight) {
    editor_.songCursor = LayoutPoint{px, py};
    emit helpRequested(kHelpLayoutSelected);
  } else {
    editor_.songCursor = LayoutPoint{};
  }
  const bool onRuler = inColumns && -kRulerHeight <= py && py < 0;
  if (onRuler) {
    const int snap = editor_.snapValue;
    const int v = px + snap / 2;
    const ArrangementReport report =
        SetPosition(door_, SongPosition::start, editor_.layoutScroll + v / kPatternRows,
                    (v % kPatternRows) & ~(snap - 1), PositionSource::ruler);
    if (report.help >= 0) emit helpRequested(report.help);
  }
  RedrawLayout();
  RedrawRuler();
  if (onRuler) emit startPositionSet();
}

void SongLayoutView::DoubleClick() {
  const int pattern = editor_.selectedPattern;
  if (pattern < 1) return;  // a block of pattern 0 is not opened
  SelectPattern(door_, pattern);
  emit patternOpened(pattern);
}

void SongLayoutView::SetScroll(int bar) {
  editor_.layoutScroll = std::clamp(bar, 0, kMaxLayoutScroll);
  if (!scrollBar_) return;
  // Moving the thumb reports a slider move of its own; that one is ours, not the user's.
  movingThumb_ = true;
  scrollBar_->setSliderPosition(editor_.layoutScroll);
  movingThumb_ = false;
}

void SongLayoutView::ScrollAction(int action) {
  if (movingThumb_) return;
  int scroll = editor_.layoutScroll;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: scroll -= 1; break;
    case QAbstractSlider::SliderSingleStepAdd: scroll += 1; break;
    case QAbstractSlider::SliderPageStepSub: scroll -= kPageBars; break;
    case QAbstractSlider::SliderPageStepAdd: scroll += kPageBars; break;
    case QAbstractSlider::SliderMove:
      // The live track of a drag leaves the view where it is until the thumb is let go.
      if (scrollBar_ && scrollBar_->isSliderDown()) {
        editor_.songCursor = LayoutPoint{0, 0};
        RedrawLayout();
        RedrawRuler();
        return;
      }
      break;
    default: break;  // the other codes leave layoutScroll
  }
  SetScroll(scroll);
  AfterScroll();
}

void SongLayoutView::ScrollDragEnded() {
  SetScroll(scrollBar_ ? scrollBar_->sliderPosition() : editor_.layoutScroll);
  AfterScroll();
}

void SongLayoutView::AfterScroll() {
  editor_.songCursor = LayoutPoint{0, 0};
  RedrawLayout();
  RedrawRuler();
}

void SongLayoutView::FollowPlayback() {
  int songBar = 0;
  {
    EngineLock hold(engine_.lock);
    songBar = engine_.songBar;
  }
  if (songBar < editor_.layoutScroll || songBar >= editor_.layoutScroll + kVisibleBars) {
    SetScroll(songBar);
    RedrawLayout();
  }
  RedrawRuler();
}

void SongLayoutView::TurnWheel(const QWheelEvent& event) {
  constexpr int kNotch = 120;  // eighths of a degree
  const QPoint delta = event.angleDelta();
  wheelRest_ += delta.y() != 0 ? delta.y() : delta.x();
  const int notches = wheelRest_ / kNotch;
  if (notches == 0) return;
  wheelRest_ -= notches * kNotch;
  SetScroll(editor_.layoutScroll - notches);  // turned away from the user: toward the start
  AfterScroll();
}

bool SongLayoutView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scrollBar_ && event->type() == QEvent::Wheel) {
    TurnWheel(*static_cast<QWheelEvent*>(event));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SongLayoutView::paintEvent(QPaintEvent*) {
  // Moved to a screen of another pixel density: the pictures are composed again at its ratio.
  if (!FitsDevice(layout_, this) || !FitsDevice(ruler_, this)) {
    ComposeLayout();
    ComposeRuler();
  }
  QPainter p(this);
  p.drawImage(0, 0, ruler_);
  p.drawImage(kRulerMargin, kRulerHeight, layout_);
}

}  // namespace sonimox
