// The pattern grid: 21 of the current pattern's 64 rows with every field of each cell, the cursor
// row bar and the cursor field, composed off-screen into a 400 x 300 picture and copied to the
// window in one step. It follows the pattern-play row, and tells the screen about clicks on a field
// and turns of the mouse wheel.
#pragma once

#include <string>

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "edit/song_door.h"

namespace sonimox {

inline constexpr int kGridWidth = 400;
inline constexpr int kGridHeight = 300;
inline constexpr int kGridRowHeight = 14;
inline constexpr int kGridRowsShown = 21;
inline constexpr int kGridCharWidth = 8;  // the grid text is a line of 8-pixel character cells
inline constexpr int kGridLastFirstRow = kPatternRows - kGridRowsShown;  // 43

namespace grid_colour {
inline constexpr QRgb kBackground = 0xFF000000;
inline constexpr QRgb kCursorRow = 0xFF0000CC;
inline constexpr QRgb kCursorField = 0xFF00FFFF;
inline constexpr QRgb kText = 0xFFFF8800;
}  // namespace grid_colour

// Client position of the picture's top-left pixel in the pattern editor.
QPoint GridOrigin(bool largeFonts);

// The highlight of cursor field `column` (0..13): its x and width in pixels.
struct FieldSpan {
  int x = 0;
  int width = 0;
};
FieldSpan CursorFieldSpan(int column);
// The field whose characters cover character position `character` of a line, -1 for none.
int FieldAtCharacter(int character);

// The first row shown with the cursor on `patternRow`: ten rows above it, kept within 0..43.
int FirstRowShown(int patternRow);

// The text of row `row` holding `cell`: "000 C-5 001 --- --- +01 001 PITCHBEND" and so on. A note
// or a destination without a name (above 131) and a command without one (above 76) show "???";
// a destination without a name shows its number in the param field instead of "---".
std::string GridLine(int row, const PatternCell& cell);

// "Courier New" 10 points: Liberation Mono at 13 pixels, hinted to whole-pixel advances (8-pixel
// cells) and without smoothing, so every text pixel has the text colour.
QFont GridFont();

class PatternGridView : public QWidget {
  Q_OBJECT
 public:
  PatternGridView(SongDoor& door, QPoint origin, QWidget* parent);

  const QImage& image() const { return image_; }
  // Composes the picture from the current pattern, the cursor row (the engine's pattern row) and
  // the cursor field, and shows it.
  void Redraw();
  // Composes without asking for a repaint (the screen's own paint pass).
  void Compose();
  // How often the picture was composed (a slow screen must not fall behind the rows).
  int composeCount() const { return composeCount_; }
  // The row and field under a point of the picture; the field is -1 between fields.
  void FieldAt(QPoint picturePoint, int& row, int& column) const;

 signals:
  // A click on the picture: the row and field under it (column -1 between fields).
  void fieldClicked(int row, int column);
  // The wheel turned by whole notches: negative up, positive down.
  void wheelTurned(int notches);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int CursorRow() const;

  SongDoor& door_;
  QImage image_;
  QFont font_;
  int ascent_ = 0;
  int composeCount_ = 0;
  int wheelRemainder_ = 0;  // eighths of a degree not yet turned into notches
};

}  // namespace sonimox
