// The song layout view: the current Subsong's 16 channel layouts as a picture of one pixel column
// per song row, the ruler of bars above it with the start, loop, end and playing positions, the
// song cursor and the selection under it, the horizontal scroll bar and following playback.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "edit/song_door.h"

class QScrollBar;
class QWheelEvent;

namespace sonimox {

inline constexpr int kLayoutPictureHeight = 256;
inline constexpr int kRulerWidth = 420;
inline constexpr int kRulerHeight = 20;
inline constexpr int kRulerMargin = 10;  // ruler column 10 + x lies above layout column x
inline constexpr int kVisibleBars = 6;   // whole bars the picture shows (6.25 in all)

// The colours of the two pictures.
namespace layout_colour {
inline constexpr QRgb kBackground = 0xFF000000;
inline constexpr QRgb kEmptyBlock = 0xFF000044;   // an entry that plays pattern 0
inline constexpr QRgb kBlock = 0xFF0000CC;        // an entry that plays any other pattern
inline constexpr QRgb kCursorBlock = 0xFF00CCCC;  // the block under the song cursor
inline constexpr QRgb kCursorLine = 0xFF00FFFF;   // also the ruler's ticks
inline constexpr QRgb kText = 0xFFFFFFFF;         // pattern names, bar numbers
inline constexpr QRgb kRuler = 0xFF0077FF;
inline constexpr QRgb kMarker = 0xFFFF0000;       // start, loop and end positions
inline constexpr QRgb kPlaying = 0xFFFFFFFF;      // the playing position
}  // namespace layout_colour

// Client position of the picture's top-left pixel in the song editor.
QPoint LayoutOrigin(bool largeFonts);

// A widget over the ruler and the picture, at layoutOrigin - (10, 20), 420 x 276 pixels. It only
// shows the two pictures: mouse presses pass through to the song editor, which hands them to
// PressAt and DoubleClick with its own client coordinates.
class SongLayoutView : public QWidget {
  Q_OBJECT
 public:
  SongLayoutView(SongDoor& door, QPoint layoutOrigin, QWidget* parent);

  QPoint layoutOrigin() const { return origin_; }
  const QImage& layoutImage() const { return layout_; }
  const QImage& rulerImage() const { return ruler_; }

  // The scroll bar under the picture (range 0..255); its thumb always shows layoutScroll.
  void AttachScrollBar(QScrollBar* bar);

  // Composes the layout picture, recomputing selectedEntry, selectedPattern and cursorOffset, and
  // shows it.
  void RedrawLayout();
  // Composes the ruler picture from the current Subsong's positions and the playing position, and
  // shows it.
  void RedrawRuler();

  // A left button press on the song editor's surface at `clientPoint`: places or removes the song
  // cursor; on the ruler, sets the start position to the snapped column. Redraws both pictures.
  void PressAt(QPoint clientPoint);
  // A left double-click on the song editor's surface: a block of a pattern other than 0 under the
  // song cursor becomes the current pattern and patternOpened is emitted.
  void DoubleClick();
  // Moves the view to `bar` (clamped to 0..248) and the thumb with it; draws nothing.
  void SetScroll(int bar);
  // The 100 ms timer while the song plays: jumps to the playing bar when it left the six visible
  // bars, then moves the playing-position marker.
  void FollowPlayback();
  // The mouse wheel over the pictures or the scroll bar: one bar per notch, toward the end of the
  // song when turned toward the user (or tilted right), as the scroll bar's arrows do.
  void TurnWheel(const QWheelEvent& event);

 signals:
  void helpRequested(sonimox::HelpId index);
  void startPositionSet();         // the ruler was clicked: the screen refreshes its controls
  void patternOpened(int pattern);  // hand over to the pattern editor on this pattern

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The pictures are composed only when something they show changed, never by a paint: a paint
  // copies the last composed pictures.
  void ComposeLayout();
  void ComposeRuler();
  void ScrollAction(int action);
  void ScrollDragEnded();
  void AfterScroll();

  SongDoor& door_;
  PlaybackEngine& engine_;
  EditorState& editor_;
  QPoint origin_;
  QImage layout_;
  QImage ruler_;
  QScrollBar* scrollBar_ = nullptr;
  bool movingThumb_ = false;
  int wheelRest_ = 0;  // eighths of a degree turned that do not make a whole notch yet
};

}  // namespace sonimox
