// The pattern grid, composed off-screen and copied to the window in one step.
#include "ui/pattern_grid_view.h"

#include <algorithm>
#include <cstdio>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "edit/cell_entry.h"
#include "model/pattern_commands.h"
#include "ui/device_pictures.h"

namespace sonimox {

namespace {

// For each of the 14 cursor fields, the x and width of its highlight in pixels; the note and
// destination fields are 26 wide, and every other field is 8.
constexpr FieldSpan kFieldSpans[kCursorColumns] = {{31, 26}, {64, 8},  {72, 8},  {80, 8},  {95, 26},
                                                   {128, 8}, {136, 8}, {144, 8}, {160, 8}, {168, 8},
                                                   {176, 8}, {192, 8}, {200, 8}, {208, 8}};
// The first character of each field.
constexpr int kFieldFirst[kCursorColumns] = {4, 8, 9, 10, 12, 16, 17, 18, 20, 21, 22, 24, 25, 26};
// Bend destinations up to this value are shown as note names; higher ones are also shown as
// numbers.
constexpr int kHighestNamedNote = 131;
// A wheel notch is 120 units of angleDelta.
constexpr int kWheelNotch = 120;  // eighths of a degree

// Command 1 is the pitch bend, the only command whose cells show a destination note and a speed.
constexpr uint8_t kPitchBend = 1;

// Zero-padded to three digits: 7 gives "007"; a value with more digits, such as 1234, prints in
// full.
std::string Number3(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", value);
  return text;
}

// The bend speed's field: "-05", "+01", "=00".
std::string Speed(int s) {
  // For a negative speed the width of 3 includes the sign, so -5 gives "-05"; 1 gives "+01" and 0
  // gives "=00".
  char text[8];
  if (s < 0)
    std::snprintf(text, sizeof text, "%03d", s);
  else
    std::snprintf(text, sizeof text, "%c%02d", s > 0 ? '+' : '=', s);
  return text;
}

}  // namespace

QPoint GridOrigin(bool largeFonts) {
  // Large fonts move the grid further right and down.
  return largeFonts ? QPoint(115, 110) : QPoint(80, 90);
}

// A column outside 0 to 13 gives an empty span, so no field highlight is drawn.
FieldSpan CursorFieldSpan(int column) {
  return column >= 0 && column < kCursorColumns ? kFieldSpans[column] : FieldSpan{};
}

// The note and destination fields are three characters wide, and every other field is one:
// character 13 falls in the destination field (12 to 14), and character 11 lies between fields and
// gives -1.
int FieldAtCharacter(int character) {
  for (int column = 0; column < kCursorColumns; ++column) {
    const int length = column == kNoteColumn || column == kDestinationColumn ? 3 : 1;
    if (character >= kFieldFirst[column] && character < kFieldFirst[column] + length) return column;
  }
  return -1;
}

// The cursor row is kept 10 rows below the top where possible: row 30 shows from row 20, row 5
// from row 0, and near the end the top stops at kGridLastFirstRow.
int FirstRowShown(int patternRow) {
  return std::clamp(patternRow - 10, 0, kGridLastFirstRow);
}

std::string GridLine(int row, const PatternCell& cell) {
  const bool bend = cell.command == kPitchBend;
  const bool namedDestination = cell.param <= kHighestNamedNote;
  std::string line = Number3(row);
  line += ' ' + NoteName(cell.note);
  line += ' ' + (cell.note != 0 ? Number3(cell.instrument) : std::string("---"));
  line += ' ' + (bend ? NoteName(cell.param) : std::string("---"));
  line += ' ' + (cell.command >= 2 || (bend && !namedDestination) ? Number3(cell.param) : std::string("---"));
  line += ' ' + (bend ? Speed(cell.bendSpeed) : std::string("---"));
  line += ' ' + Number3(cell.command);
  line += ' ';
  line += cell.command < kPatternCommandCount ? kPatternCommands[cell.command].name : std::string_view("???");
  return line;
}

QFont GridFont() {
  QFont font(QStringLiteral("Liberation Mono"));
  font.setStyleHint(QFont::TypeWriter);
  // The size is set in pixels, so the text height does not change with the screen's point scaling.
  font.setPixelSize(13);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

PatternGridView::PatternGridView(SongDoor& door, QPoint origin, QWidget* parent)
    : QWidget(parent), door_(door), font_(GridFont()) {
  setObjectName(QStringLiteral("patternGrid"));
  setGeometry(origin.x(), origin.y(), kGridWidth, kGridHeight);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  ascent_ = QFontMetrics(font_).ascent();
  image_ = DevicePicture(this, {kGridWidth, kGridHeight}, grid_colour::kBackground);
}

// The engine moves the row on its own thread, so it is read under the engine lock and limited to 0
// to 63.
int PatternGridView::CursorRow() const {
  // The engine moves the row during pattern play.
  EngineLock hold(door_.engine.lock);
  return std::clamp(door_.engine.patternRow, 0, kPatternRows - 1);
}

void PatternGridView::Redraw() {
  Compose();
  update();
}

// The cursor row is read once, so the highlight bar and the first row shown come from the same
// value even while the engine moves on.
void PatternGridView::Compose() {
  ++composeCount_;
  const Song& song = door_.song;
  const int cursorRow = CursorRow();
  const int first = FirstRowShown(cursorRow);
  // The image is remade when it no longer fits the widget's device, for example after a move to a
  // screen of another pixel density.
  if (!FitsDevice(image_, this))
    image_ = DevicePicture(this, {kGridWidth, kGridHeight}, grid_colour::kBackground);
  image_.fill(grid_colour::kBackground);

  QPainter p(&image_);
  // The bar sits at the cursor's position among the shown rows, not at its row number: row 30 with
  // first row 20 is drawn at 10 row heights.
  const int barY = kGridRowHeight * (cursorRow - first);
  p.fillRect(0, barY, kGridWidth, kGridRowHeight, QColor(grid_colour::kCursorRow));
  const FieldSpan field = CursorFieldSpan(door_.editor.cursorColumn);
  p.fillRect(field.x, barY, field.width, kGridRowHeight, QColor(grid_colour::kCursorField));

  p.setFont(font_);
  p.setPen(QColor(grid_colour::kText));
  // A current pattern outside the song draws blank cells rather than reading one.
  const bool havePattern = song.currentPattern >= 0 && song.currentPattern < song.PatternCount();
  for (int r = first; r < first + kGridRowsShown; ++r) {
    const PatternCell cell = havePattern ? song.Cell(song.currentPattern, r) : PatternCell{};
    const std::string text = GridLine(r, cell);
    p.drawText(QPoint(0, kGridRowHeight * (r - first) + ascent_),
               QString::fromLatin1(text.data(), qsizetype(text.size())));
  }
}

void PatternGridView::FieldAt(QPoint point, int& row, int& column) const {
  // y is limited to the shown rows, so a click below the last row picks the last shown row.
  const int y = std::clamp(point.y(), 0, kGridRowsShown * kGridRowHeight - 1);
  row = FirstRowShown(CursorRow()) + y / kGridRowHeight;
  // A click left of the grid gives -1, which keeps the current column.
  column = point.x() >= 0 ? FieldAtCharacter(point.x() / kGridCharWidth) : -1;
}

void PatternGridView::paintEvent(QPaintEvent*) {
  if (!FitsDevice(image_, this)) Compose();  // moved to a screen of another pixel density
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void PatternGridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    int row = 0, column = -1;
    FieldAt(event->position().toPoint(), row, column);
    emit fieldClicked(row, column);
  }
  event->accept();
}

// Partial turns add up: two deltas of 60 make one notch, and the remainder keeps its sign; a delta
// of -240 gives -2 notches and moves two rows down.
void PatternGridView::wheelEvent(QWheelEvent* event) {
  wheelRemainder_ += event->angleDelta().y();
  const int notches = wheelRemainder_ / kWheelNotch;
  wheelRemainder_ -= notches * kWheelNotch;
  if (notches != 0) emit wheelTurned(-notches);  // turning away from the user moves up
  event->accept();
}

}  // namespace sonimox
