// The pattern editor screen driven through its keys, controls, mouse and MIDI queue, with scripted
// prompts. The engine does not tick here (no sound output runs), so pattern play stays on the row
// a test puts it.
#include <fstream>
#include <thread>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "edit/help_ids.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/help_messages.h"
#include "ui/key_catcher.h"
#include "ui/keyboard.h"
#include "ui/pattern_editor.h"
#include "ui/scripted_prompts.h"

using namespace sonimox;

namespace {

// Drives a PatternEditor through QtTest. Before each slot, init builds a fresh AppContext with
// scripted prompts, a new song and four channels in use, then opens the screen with the key
// catcher focused; cleanup closes it. Helpers feed the screen key strokes, button clicks,
// drop-list choices and queued MIDI events, then read back pattern cells, the engine's row, the
// editor's cursor field, the help bar's second line and the grid image. PutCursor moves the cursor
// by writing the engine row under its lock and the editor column. Grid lines are checked pixel for
// pixel against Reference, which repaints the expected text in the grid font.
constexpr int kMinus = 0xBD, kEquals = 0xBB;

// Formats all five fields of a cell so that an ExpectCell failure shows every field of both the
// actual and the expected cell.
QString Describe(const PatternCell& c) {
  return QStringLiteral("{note %1, param %2, instrument %3, speed %4, command %5}")
      .arg(c.note)
      .arg(c.param)
      .arg(c.instrument)
      .arg(c.bendSpeed)
      .arg(c.command);
}

// Reads the whole file as bytes. If the file cannot be opened, the stream fails at once and the
// iterator range, and so the vector, is empty.
std::vector<uint8_t> ReadBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One row of the entry table: a cell and a cursor, a key sequence, and what the cell and the
// cursor are afterwards.
struct KeyCase {
  const char* name;
  PatternCell start;  // the cell at `row` before the keys
  // Cursor row and field before the keys. Fields run 0..13, as the wrap cases at field 0 and field
  // 13 show.
  int row, column;
  // Key codes sent one at a time through Key. An empty list makes the loop send Ctrl+Q instead.
  std::vector<int> keys;
  PatternCell expect;  // the cell at `cellRow` afterwards
  // Differs from `row` only under quantize during pattern play, where the entry lands on an
  // earlier row.
  int cellRow;
  int endRow, endColumn;
  bool play = false;  // during pattern play
  // A value from kQuantizeValues, not a list line. The loop looks up the line that holds it before
  // choosing it.
  int quantize = 1;
};

}  // namespace

// Every slot runs between init and cleanup, so each test starts on a new song with a newly opened
// screen.
class PatternEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  // Non-owning pointer to the ScriptedPrompts that init moves into ctx. It is valid only as long
  // as ctx lives, so it must not be used after cleanup.
  ScriptedPrompts* prompts = nullptr;
  // Reset by Close. Cleanup closes the screen only if the test has not already done so.
  std::unique_ptr<PatternEditor> screen;
  // Holds the pattern files the file test writes.
  QTemporaryDir dir;

  // Builds and shows a new editor, then waits until its window is exposed and active. A QVERIFY
  // failure here returns from this helper only, but QTest still records it against the running
  // slot.
  void Open() {
    screen = std::make_unique<PatternEditor>(*ctx);
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    // Keys count only while the KeyCatcher has the keyboard focus of the active window.
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    screen->FocusKeyCatcher();
  }
  // Calls CloseScreen before the widget is destroyed. The row-follow test shows that closing is
  // what detaches the engine's onPatternRow target.
  void Close() {
    screen->CloseScreen();
    screen.reset();
  }
  template <class W = QAbstractButton>
  W* Control(int id) {
    // Looks a control up by the object name ControlName gives its id. A missing control ends the
    // whole run with qFatal instead of failing only one slot.
    W* w = screen->findChild<W*>(ControlName(id));
    if (!w) qFatal("no control %d", id);
    return w;
  }
  // Works through the default QAbstractButton type, so any id passed here must name a button.
  void Click(int id) { Control(id)->click(); }
  // A key as the keyboard filter hands it to the screen.
  void Key(int code) { screen->KeyPressed(KeyStroke{code, code}); }
  void Keys(const std::vector<int>& codes) {
    for (int code : codes) Key(code);
  }
  // Chooses line `line` of a drop list as a user does.
  void Choose(int id, int line) {
    // Fetches the combo box as a QComboBox, because a drop list is not a QAbstractButton.
    auto* list = Control<QComboBox>(id);
    list->setCurrentIndex(line);
    // setCurrentIndex does not raise `activated`, which is the signal a user's pick produces, so
    // the signal is emitted by hand.
    emit list->activated(line);
  }
  // Returns a reference into the song's current pattern, so a write here goes straight into the
  // data the screen draws.
  PatternCell& Cell(int row) { return ctx->session.song.Cell(ctx->session.song.currentPattern, row); }
  // Copies pattern p out of the flat patterns vector, where each pattern takes kPatternRows cells:
  // pattern 2 spans [2*kPatternRows, 3*kPatternRows).
  std::vector<PatternCell> Cells(int p) const {
    return {ctx->session.song.patterns.begin() + p * kPatternRows,
            ctx->session.song.patterns.begin() + (p + 1) * kPatternRows};
  }
  // The engine's pattern row is also the editor's cursor row. It is read under the engine lock
  // because the engine thread writes it too.
  int Row() {
    EngineLock hold(ctx->session.engine.lock);
    return ctx->session.engine.patternRow;
  }
  void PutCursor(int row, int column) {
    {
      // The row is written under the lock, just as Row reads it. The column belongs to the editor
      // and is set outside the lock.
      EngineLock hold(ctx->session.engine.lock);
      ctx->session.engine.patternRow = row;
    }
    ctx->session.editor.cursorColumn = column;
  }
  void EditMode(bool on) {
    // 1063 is the checkable Edit / Record button. Clicking only when the state differs makes
    // repeated calls harmless.
    if (screen->editMode() != on) Click(1063);
  }
  std::string HelpShown() const {
    // Takes characters 80..159 of the help bar text and strips trailing spaces. That is the second
    // 80-column line, so it can be compared with a message line.
    std::string shown(ctx->helpBar.text().substr(80, 80));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }
  bool ShowsHelp(int index) const { return HelpShown() == HelpMessageLine(index, 0); }
  // Channels that sound (a note was started on them).
  std::vector<int> Sounding() const {
    std::vector<int> out;
    for (int c = 0; c < kChannels; ++c)
      if (ctx->session.engine.channels[size_t(c)].instrument >= 0) out.push_back(c);
    return out;
  }
  void ExpectCell(const PatternCell& actual, const PatternCell& expected, const char* name) {
    QVERIFY2(
        actual == expected,
        qPrintable(QStringLiteral("%1: %2, expected %3").arg(name, Describe(actual), Describe(expected))));
  }
  // Queues MIDI events from device `device`, then the screen gets its notification.
  void SendMidi(std::initializer_list<uint32_t> messages, int device = 0) {
    // The queue is created on first use and shared after that, so later calls add to the same
    // queue.
    if (!ctx->midi.queue) ctx->midi.queue = std::make_shared<MidiEventQueue>();
    for (uint32_t m : messages) pushEvent(*ctx->midi.queue, MidiEvent{0, device, 0, m});
    // Events only sit in the queue until this call; the screen reads them here.
    screen->MidiEventsQueued();
  }
  // Three Instruments with names, four patterns with names.
  void MakeSong() {
    Song& song = ctx->session.song;
    // Builds the song under the engine lock, as the engine thread may read it.
    EngineLock hold(ctx->session.engine.lock);
    const char* names[] = {"Bass", "Lead", "Pad"};
    // Adds instruments only until there are three, so any existing ones are kept and only renamed.
    while (song.InstrumentCount() < 3)
      song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
    for (int i = 0; i < 3; ++i) SetFixedString(song.Instr(i).name, names[i]);
    // Makes five patterns. Pattern 0 ('Empty') is never listed, so the list shows four lines, from
    // 1:Intro to 4:Outro.
    song.patterns.resize(5 * kPatternRows);
    song.patternNames = {"Empty", "Intro", "Verse", "Chorus", "Outro"};
  }
  QString TempPath(const QString& name) const { return dir.filePath(name); }
  // Returns pointers into prompts->asked. They stay valid only until that vector grows, so callers
  // use them at once.
  std::vector<const AskedPrompt*> Asked(const QString& kind) const {
    std::vector<const AskedPrompt*> out;
    for (const AskedPrompt& a : prompts->asked)
      if (a.kind == kind) out.push_back(&a);
    return out;
  }
  // A strip of the grid picture: the line at picture row `line` (0..20).
  QImage Line(int line) const {
    return screen->gridView()->image().copy(0, kGridRowHeight * line, kGridWidth, kGridRowHeight);
  }
  // The same string rendered on its own: one 8-pixel cell per character on black, or on the cursor
  // row's bar with the highlight of field `cursorColumn`.
  static QImage Reference(const QString& text, int cursorColumn = -1) {
    QImage image(kGridWidth, kGridRowHeight, QImage::Format_RGB32);
    // The fill sets the row kind: background for an ordinary row, or the cursor-row colour when a
    // field is given.
    image.fill(cursorColumn < 0 ? grid_colour::kBackground : grid_colour::kCursorRow);
    QPainter p(&image);
    if (cursorColumn >= 0) {
      // The field highlight is painted before the text so the glyphs lie on top of it, as they do
      // in the grid.
      const FieldSpan field = CursorFieldSpan(cursorColumn);
      p.fillRect(field.x, 0, field.width, kGridRowHeight, QColor(grid_colour::kCursorField));
    }
    const QFont font = GridFont();
    p.setFont(font);
    p.setPen(QColor(grid_colour::kText));
    const int ascent = QFontMetrics(font).ascent();
    // Each character is drawn on its own at kGridCharWidth steps, not as one string, so the font's
    // own advances play no part. Character 17 starts at x 136.
    for (int i = 0; i < text.size(); ++i) p.drawText(QPoint(kGridCharWidth * i, ascent), text.mid(i, 1));
    return image;
  }

 private slots:
  void init() {
    ctx = std::make_unique<AppContext>();
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    ctx->prompts = std::move(scripted);
    ctx->helpBar.Create(16);
    ctx->shell.splashPending = 0;
    // Four channels in use bound the live-note channel round in the notes test.
    ctx->session.engine.channelsInUse = 4;
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    ctx->session.song.currentPattern = 0;  // the editor never shows pattern 0
    // Open is the last step of init, so every slot begins with the screen shown and the key
    // catcher focused.
    Open();
  }
  void cleanup() {
    // Some slots close the screen themselves, so it is closed here only if it is still open.
    if (screen) Close();
    ctx.reset();
  }

  void controlsSitAtTheirPlacesWithTheirCaptions() {
    QCOMPARE(screen->windowTitle(), QStringLiteral("Sonimox - Pattern Edit"));
    QCOMPARE(screen->screenId(), kPatternEditor);
    // Opening moves off pattern 0 to pattern 1, the first pattern the editor lists.
    QCOMPARE(ctx->session.song.currentPattern, 1);
    QCOMPARE(screen->gridView()->geometry(), QRect(80, 90, 400, 300));
    QCOMPARE(Control(1099)->geometry(), DluRect(86, 21, 95, 14));
    QCOMPARE(Control(1099)->text(), QStringLiteral("Pat1"));
    QCOMPARE(Control<QComboBox>(1101)->geometry().topLeft(), DluRect(300, 21, 100, 12).topLeft());
    QCOMPARE(Control<QListWidget>(1085)->geometry(), DluRect(335, 50, 65, 186));
    QCOMPARE(Control(1126)->geometry(), DluRect(7, 56, 45, 10));
    QCOMPARE(Control(1044)->geometry(), DluRect(7, 191, 45, 10));
    QCOMPARE(Control(1044)->text(), QStringLiteral("Clear Odd"));
    QCOMPARE(Control(1045)->text(), QStringLiteral("Clear Even"));
    QCOMPARE(Control(1057)->geometry(), DluRect(69, 277, 50, 15));
    QCOMPARE(Control(1063)->text(), QStringLiteral("Edit / Record"));
    QVERIFY(Control(1063)->isCheckable());
    QCOMPARE(Control(1093)->geometry(), DluRect(256, 293, 50, 14));
    QCOMPARE(Control(1105)->text(), QStringLiteral("SONG-EDIT"));
    QCOMPARE(Control(1064)->isEnabled(), false);  // "PAT-EDIT"
    QCOMPARE(Control(1131)->text(), QStringLiteral("About"));
    // The grid lies under the header, between the button column and the pattern list.
    QVERIFY(Control(1126)->geometry().right() < 80);
    // The list must start right of the grid's right edge at x 479, allowing 10 pixels of slack.
    QVERIFY(Control<QListWidget>(1085)->geometry().left() > 80 + 400 - 1 - 10);
    bool header = false;
    for (QLabel* l : screen->findChildren<QLabel*>())
      header = header || l->text() == QStringLiteral(
                                          "Pos     Note   Inst     Destination    Spd    Controller-Scripts");
    QVERIFY(header);
    auto* instruments = Control<QComboBox>(1101);
    // A new song gives two lines, the first being the no-instrument entry.
    QCOMPARE(instruments->count(), 2);
    QCOMPARE(instruments->itemText(0), QStringLiteral("0:No Instr.Init"));
    QCOMPARE(instruments->currentIndex(), 0);
    auto* quantize = Control<QComboBox>(1253);
    QCOMPARE(quantize->count(), 8);
    QCOMPARE(quantize->itemText(3), QStringLiteral("Fourth"));
    QCOMPARE(quantize->itemText(7), QStringLiteral("Sixteenth"));
    QCOMPARE(quantize->currentIndex(), 0);
    auto* patterns = Control<QListWidget>(1085);
    // A new song lists only pattern 1.
    QCOMPARE(patterns->count(), 1);
    QCOMPARE(patterns->item(0)->text(), QStringLiteral("1:Pat1"));
    QCOMPARE(patterns->currentRow(), 0);
    QCOMPARE(QString::fromLatin1(screen->ToolTipText(1128)),
             QStringLiteral("Change all the instruments used in this pattern to the current instrument"));
    QCOMPARE(QString::fromLatin1(screen->ToolTipText(1253)),
             QStringLiteral("Set the amount of quantizing for live recording"));
    QCOMPARE(QString::fromLatin1(screen->ToolTipText(1062)),
             QStringLiteral("Switch to the instrument editor"));
    QVERIFY(screen->ToolTipText(1041) != nullptr);
    QVERIFY(screen->ToolTipText(1058) != nullptr);
    QVERIFY(ShowsHelp(kHelpWelcomePatternEditor));
  }

  void openingFromTheInstrumentEditorTakesItsInstrument() {
    Close();
    MakeSong();
    ctx->session.song.currentInstrument = 2;
    ctx->shell.previousScreen = kInstrumentEditor;
    // Row and field are moved off home first, to show that opening puts the cursor back at row 0,
    // field 0.
    ctx->session.editor.cursorColumn = 7;
    {
      EngineLock hold(ctx->session.engine.lock);
      ctx->session.engine.patternRow = 40;
    }
    Open();
    QCOMPARE(ctx->session.editor.entryInstrument, 3);
    QCOMPARE(Control<QComboBox>(1101)->currentText(), QStringLiteral("3:Pad"));
    QCOMPARE(Row(), 0);
    QCOMPARE(ctx->session.editor.cursorColumn, 0);
    QCOMPARE(Control<QListWidget>(1085)->count(), 4);
    QCOMPARE(Control<QListWidget>(1085)->item(3)->text(), QStringLiteral("4:Outro"));
    // From the song editor the instrument stays as it was chosen.
    Choose(1101, 1);
    Close();
    ctx->shell.previousScreen = kSongEditor;
    Open();
    QCOMPARE(ctx->session.editor.entryInstrument, 1);
  }

  void keySequencesWriteTheCellAndMoveTheCursor() {
    // Every note the cases write carries entry instrument 1, hence the 1 in the expected note
    // cells.
    ctx->session.editor.entryInstrument = 1;
    const PatternCell empty{};
    // Worked examples. Page Down steps 16 rows: 5→21→37→53, then stops at 63, and Page Up gives
    // 47. The arrows wrap: row 0 Up gives 63, field 0 Left gives 13. Digits 2, 5, 5 typed into
    // fields 1..3 make 255, and a 9 in the tens of 250 also leaves 255. Under quantize during
    // pattern play the entry moves back while the cursor stays: Fourth at row 14 writes row 12,
    // Sixteenth at row 63 writes row 48.
    const std::vector<KeyCase> cases = {
        {"Z in the note field at the start-up octave", empty, 5, 0, {'Z'}, {84, 0, 1, 0, 0}, 5, 6, 0},
        {"F1 then Q", empty, 5, 0, {vk::kF1, 'Q'}, {24, 0, 1, 0, 0}, 5, 6, 0},
        {"F8 then the key 0xDF", empty, 5, 0, {vk::kF8, 0xDF}, {129, 0, 1, 0, 0}, 5, 6, 0},
        {"a key without a note in the note field", empty, 5, 0, {'A'}, empty, 5, 5, 0},
        {"a note key in the destination field of an empty row",
         empty,
         5,
         4,
         {'C'},
         {0, 88, 0, 1, 1},
         5,
         6,
         4},
        {"a new destination keeps the bend speed",
         {0, 50, 0, -3, 1},
         5,
         4,
         {'Z'},
         {0, 84, 0, -3, 1},
         5,
         6,
         4},
        {"no destination under another command", {0, 9, 0, 0, 2}, 5, 4, {'Z'}, {0, 9, 0, 0, 2}, 5, 5, 4},
        {"a param digit under PITCHBEND", {0, 50, 0, 1, 1}, 5, 5, {'1'}, {0, 50, 0, 1, 1}, 5, 5, 5},
        {"a param digit without a command", empty, 5, 6, {'1'}, empty, 5, 5, 6},
        {"param digits under a command",
         {0, 0, 0, 0, 4},
         5,
         5,
         {'1', vk::kUp, vk::kRight, '9', vk::kUp, vk::kRight, '9'},
         {0, 199, 0, 0, 4},
         5,
         6,
         7},
        {"instrument 2, 5, 5 on one row",
         empty,
         5,
         1,
         {'2', vk::kUp, vk::kRight, '5', vk::kUp, vk::kRight, '5'},
         {0, 0, 255, 0, 0},
         5,
         6,
         3},
        {"2, 5 then 9 in the tens of 250",
         empty,
         5,
         1,
         {'2', vk::kUp, vk::kRight, '5', vk::kUp, '9'},
         {0, 0, 255, 0, 0},
         5,
         6,
         2},
        {"a hundreds digit above 2", empty, 5, 1, {'3'}, empty, 5, 5, 1},
        {"9 in the command's tens clears param and speed",
         {0, 40, 0, 7, 0},
         5,
         12,
         {'9'},
         {0, 0, 0, 0, 76},
         5,
         6,
         12},
        {"1 in the command's ones of CHNG AMWAVE 120 makes PITCHBEND",
         {0, 120, 0, 0, 5},
         5,
         13,
         {'1'},
         {0, 115, 0, 0, 1},
         5,
         6,
         13},
        {"1 in the command's hundreds", empty, 5, 11, {'1'}, {0, 0, 0, 0, 76}, 5, 6, 11},
        {"minus turns +5 into -5", {0, 60, 0, 5, 1}, 5, 8, {kMinus}, {0, 60, 0, -5, 1}, 5, 6, 8},
        {"another key leaves +5 and moves on", {0, 60, 0, 5, 1}, 5, 8, {'A'}, {0, 60, 0, 5, 1}, 5, 6, 8},
        {"equals turns -5 into +5", {0, 60, 0, -5, 1}, 5, 8, {kEquals}, {0, 60, 0, 5, 1}, 5, 6, 8},
        {"speed tens of -5", {0, 60, 0, -5, 1}, 5, 9, {'3'}, {0, 60, 0, -35, 1}, 5, 6, 9},
        {"speed ones of -35", {0, 60, 0, -35, 1}, 5, 10, {'7'}, {0, 60, 0, -37, 1}, 5, 6, 10},
        {"speed tens of +5", {0, 60, 0, 5, 1}, 5, 9, {'9'}, {0, 60, 0, 95, 1}, 5, 6, 9},
        {"a speed from a file stays within -99..99",
         {0, 60, 0, -120, 1},
         5,
         10,
         {'9'},
         {0, 60, 0, -99, 1},
         5,
         6,
         10},
        {"Delete in the instrument field", {60, 3, 2, 4, 5}, 5, 2, {vk::kDelete}, {0, 3, 0, 4, 5}, 5, 6, 2},
        {"Delete in the speed field", {60, 3, 2, 4, 5}, 5, 9, {vk::kDelete}, {60, 0, 2, 0, 0}, 5, 6, 9},
        {"Up at row 0", empty, 0, 0, {vk::kUp}, empty, 0, 63, 0},
        {"Down at row 63", empty, 63, 0, {vk::kDown}, empty, 63, 0, 0},
        {"Right at field 13", empty, 5, 13, {vk::kRight}, empty, 5, 5, 0},
        {"Left at field 0", empty, 5, 0, {vk::kLeft}, empty, 5, 5, 13},
        {"Page Down and Page Up stop at the ends",
         empty,
         5,
         8,
         {vk::kNext, vk::kNext, vk::kNext, vk::kNext, vk::kPrior},
         empty,
         5,
         47,
         8},
        {"Home and End", empty, 5, 8, {vk::kEnd, vk::kHome}, empty, 5, 0, 8},
        {"a Ctrl key writes nothing", empty, 5, 0, {}, empty, 5, 5, 0},
        {"Fourth during pattern play at row 14", empty, 14, 0, {'Z'}, {84, 0, 1, 0, 0}, 12, 14, 0, true, 4},
        {"Sixteenth during pattern play at row 63",
         empty,
         63,
         0,
         {'X'},
         {86, 0, 1, 0, 0},
         48,
         63,
         0,
         true,
         16},
        {"no quantize during pattern play", empty, 14, 0, {'Z'}, {84, 0, 1, 0, 0}, 14, 14, 0, true, 1},
        {"Delete moves on during pattern play",
         {60, 3, 2, 4, 5},
         14,
         1,
         {vk::kDelete},
         {0, 3, 0, 4, 5},
         14,
         15,
         1,
         true,
         4},
    };
    // Keys only write cells in edit mode.
    EditMode(true);
    for (const KeyCase& c : cases) {
      // The F1 and F8 cases change the base note, so every case starts again at 84, where Z gives
      // 84.
      ctx->session.editor.keyboardBaseNote = 84;
      // Empties every pattern so earlier cases leave no cells behind.
      ctx->session.song.patterns.assign(ctx->session.song.patterns.size(), PatternCell{});
      Cell(c.row) = c.start;
      // Pattern play starts before PutCursor because starting moves the engine row, which
      // playStopAndPlaySong shows is 63.
      if (c.play) Click(1056);
      // Selects the line at the position of c.quantize within kQuantizeValues.
      Choose(1253, int(std::find(std::begin(kQuantizeValues), std::end(kQuantizeValues), c.quantize) -
                       std::begin(kQuantizeValues)));
      PutCursor(c.row, c.column);
      Keys(c.keys);
      if (c.keys.empty()) screen->KeyPressed(KeyStroke{'Q', 'Q', false, true});  // Ctrl+Q
      ExpectCell(Cell(c.cellRow), c.expect, c.name);
      QVERIFY2(Row() == c.endRow, qPrintable(QStringLiteral("%1: row %2").arg(c.name).arg(Row())));
      QVERIFY2(ctx->session.editor.cursorColumn == c.endColumn,
               qPrintable(QStringLiteral("%1: field %2").arg(c.name).arg(ctx->session.editor.cursorColumn)));
      // Stops pattern play so the next case starts stopped.
      if (c.play) Click(1057);
    }
  }

  void notesPlayOnTheLiveNoteChannelsInEditModeOrNot() {
    MakeSong();
    ctx->settings.polyphonicKeyboard = 1;
    Choose(1101, 2);  // "2:Lead"
    QCOMPARE(ctx->session.editor.entryInstrument, 2);
    QVERIFY(ShowsHelp(kHelpEntryInstrument));
    QVERIFY(!screen->editMode());
    Key('Z');
    Key('A');  // no note, but the counter moves on
    Key(vk::kF1);
    QVERIFY(ShowsHelp(kHelpKeyboardOctave));
    Key('Q');
    // Channel 1 holds Z's 84 and channel 0 holds Q's 24, so the live channel moved on between the
    // two keys and came back round to channel 0.
    QCOMPARE(Sounding(), (std::vector<int>{0, 1}));
    QCOMPARE(ctx->session.engine.channels[1].note, 84);
    QCOMPARE(ctx->session.engine.channels[1].instrument, 1);  // Instrument 2 is index 1
    QCOMPARE(ctx->session.engine.channels[0].note, 24);
    QCOMPARE(Cells(1), std::vector<PatternCell>(kPatternRows));  // out of edit mode nothing is written
    QCOMPARE(Row(), 0);
    // Space silences everything and takes a channel like any key.
    Key(vk::kSpace);
    QVERIFY(Sounding().empty());
    QVERIFY(ShowsHelp(kHelpAllMuted));
    QCOMPARE(ctx->session.engine.liveNoteChannel, 1);
  }

  void keysDoNothingWhileAnotherControlHasTheFocus() {
    EditMode(true);
    // While the pattern list holds focus, none of these keys may write, sound or move the cursor.
    Control<QListWidget>(1085)->setFocus();
    // QTRY_VERIFY keeps running the event loop until the focus change has arrived.
    QTRY_VERIFY(QApplication::focusWidget() == Control<QListWidget>(1085));
    Keys({'Z', vk::kDown, vk::kRight, '5'});
    QCOMPARE(Cells(1), std::vector<PatternCell>(kPatternRows));
    QVERIFY(Sounding().empty());
    QCOMPARE(Row(), 0);
    QCOMPARE(ctx->session.editor.cursorColumn, 0);
    // Another dialog in front (a file dialog, a message): keys typed there are not the screen's.
    screen->FocusKeyCatcher();
    {
      QDialog front(screen.get());
      front.setModal(true);
      front.show();
      // Waits until the dialog is really the active modal widget before typing.
      QTRY_VERIFY(QApplication::activeModalWidget() == &front);
      Keys({'Z', vk::kDown});
      QCOMPARE(Cells(1), std::vector<PatternCell>(kPatternRows));
      QCOMPARE(Row(), 0);
    }
    // The dialog was destroyed at the end of the block, so keys reach the screen again: Z writes
    // row 0 and moves the cursor to row 1.
    Key('Z');
    QCOMPARE(Cell(0).note, 84);
    QCOMPARE(Row(), 1);
  }

  void editModeButtonAndQuantizeListSayWhatTheyDid() {
    Click(1063);
    QVERIFY(screen->editMode());
    QVERIFY(ShowsHelp(kHelpEditModeOn));
    // The button gives focus back to the key catcher, so typing can go on at once.
    QVERIFY(QApplication::focusWidget() == screen->keyCatcher());
    Click(1063);
    QVERIFY(!screen->editMode());
    QVERIFY(ShowsHelp(kHelpEditModeOff));
    // Each of the eight lines sets the quantize value kQuantizeValues holds at the same index.
    for (int i = 0; i < 8; ++i) {
      Choose(1253, i);
      QCOMPARE(ctx->session.editor.quantizeValue, kQuantizeValues[i]);
    }
    QVERIFY(ShowsHelp(kHelpQuantize));
  }

  void midiNotesPlayTheInstrumentEditorsInstrumentAndRecord() {
    MakeSong();
    ctx->session.song.currentInstrument = 2;
    ctx->session.editor.entryInstrument = 1;
    // A base note of 12 shows that MIDI notes ignore the keyboard octave, since row 0 gets 60 as
    // sent.
    ctx->session.editor.keyboardBaseNote = 12;
    // Out of edit mode a note only plays.
    SendMidi({PackMidiMessage(0x93, 60, 100)});
    QCOMPARE(Sounding(), std::vector<int>{0});
    // The note plays currentInstrument 2, not entry instrument 1.
    QCOMPARE(ctx->session.engine.channels[0].instrument, 2);
    QCOMPARE(Cells(1), std::vector<PatternCell>(kPatternRows));
    EditMode(true);
    // Note field: the note as it came, whatever the keyboard's octave; the cursor moves on.
    SendMidi({PackMidiMessage(0x90, 60, 100)});
    ExpectCell(Cell(0), {60, 0, 1, 0, 0}, "note field");
    QCOMPARE(Row(), 1);
    // A release (note off, or note on with velocity 0), another device, other messages: nothing.
    SendMidi({PackMidiMessage(0x80, 62, 0), PackMidiMessage(0x90, 62, 0), PackMidiMessage(0xB0, 7, 100)});
    // The same note-on from device 1 is ignored.
    SendMidi({PackMidiMessage(0x90, 63, 90)}, 1);
    QCOMPARE(Cells(1)[1], PatternCell{});
    QCOMPARE(Row(), 1);
    // Destination field: a PITCHBEND; an instrument field takes nothing.
    ctx->session.editor.cursorColumn = 4;
    SendMidi({PackMidiMessage(0x90, 72, 80)});
    // The destination field writes param 72 with bend speed 1 and command 1, then moves the cursor
    // from row 1 to row 2.
    ExpectCell(Cell(1), {0, 72, 0, 1, 1}, "destination field");
    ctx->session.editor.cursorColumn = 2;
    SendMidi({PackMidiMessage(0x90, 74, 80)});
    // The instrument field ignores the note and the cursor stays on row 2.
    ExpectCell(Cell(2), {}, "instrument field");
    QCOMPARE(Row(), 2);
    // During pattern play a MIDI note goes to the playing row, unquantized, and moves the cursor.
    ctx->session.editor.cursorColumn = 0;
    // Fourth is chosen, yet the note below lands on row 14, not row 12, because MIDI entries are
    // not quantized.
    Choose(1253, 3);
    Click(1056);
    PutCursor(14, 0);
    // A velocity of 1 still counts as a press.
    SendMidi({PackMidiMessage(0x9F, 65, 1)});
    ExpectCell(Cell(14), {65, 0, 1, 0, 0}, "during pattern play");
    QCOMPARE(Row(), 15);
    Click(1057);
    // Each written cell is one step; the pass of pattern play one more.
    QCOMPARE(ctx->session.door.history.UndoCount(), 3u);
  }

  void gridShowsRowsCursorAndFields() {
    MakeSong();
    Song& song = ctx->session.song;
    SelectPatternLine(1);  // "2:Verse"
    song.Cell(2, 5) = PatternCell{60, 12, 3, 0, 2};
    song.Cell(2, 6) = PatternCell{0, 74, 0, -5, 1};
    song.Cell(2, 7) = PatternCell{49, 62, 1, 12, 1};
    song.Cell(2, 8) = PatternCell{0, 0, 0, 0, 1};
    song.Cell(2, 12) = PatternCell{48, 200, 2, 0, 76};
    // Puts the cursor on row 12, field 4, which is the destination field.
    PutCursor(12, 4);
    screen->RedrawGrid();
    const QImage& grid = screen->gridView()->image();
    QCOMPARE(grid.size(), QSize(400, 300));
    // Rows 2..22 are shown; the cursor row is the eleventh line.
    const int bar = 14 * 10;
    QCOMPARE(grid.pixel(399, bar), grid_colour::kCursorRow);
    QCOMPARE(grid.pixel(300, bar + 13), grid_colour::kCursorRow);
    QCOMPARE(grid.pixel(300, bar - 1), grid_colour::kBackground);
    QCOMPARE(grid.pixel(300, bar + 14), grid_colour::kBackground);
    // The destination field: x 95, 26 wide.
    QCOMPARE(grid.pixel(95, bar), grid_colour::kCursorField);
    QCOMPARE(grid.pixel(120, bar + 13), grid_colour::kCursorField);
    QCOMPARE(grid.pixel(94, bar), grid_colour::kCursorRow);
    QCOMPARE(grid.pixel(121, bar + 13), grid_colour::kCursorRow);
    // Line 3 is row 5: the same text rendered on its own, pixel for pixel.
    QCOMPARE(Line(3), Reference(QStringLiteral("005 C-5 003 --- 012 --- 002 CHNG WAVEFORM")));
    QCOMPARE(Line(4), Reference(QStringLiteral("006 --- --- D-6 --- -05 001 PITCHBEND")));
    // Every pixel off the cursor row is background or text.
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        if (y < bar || y >= bar + 14)
          QVERIFY(grid.pixel(x, y) == grid_colour::kBackground || grid.pixel(x, y) == grid_colour::kText);
    // Near the ends the first row shown stops at 0 and 43.
    PutCursor(3, 13);
    screen->RedrawGrid();
    QCOMPARE(grid.pixel(399, 14 * 3), grid_colour::kCursorRow);
    QCOMPARE(grid.pixel(208, 14 * 3), grid_colour::kCursorField);
    QCOMPARE(grid.pixel(215, 14 * 3 + 13), grid_colour::kCursorField);
    QCOMPARE(grid.pixel(216, 14 * 3 + 13), grid_colour::kCursorRow);
    QCOMPARE(Line(0), Reference(QStringLiteral("000 --- --- --- --- --- 000 NONE")));
    PutCursor(60, 0);
    screen->RedrawGrid();
    QCOMPARE(grid.pixel(31, 14 * 17), grid_colour::kCursorField);
    QCOMPARE(grid.pixel(30, 14 * 17), grid_colour::kCursorRow);
    QCOMPARE(grid.pixel(56, 14 * 17), grid_colour::kCursorField);
    QCOMPARE(grid.pixel(399, 14 * 20 + 13), grid_colour::kBackground);
  }

  void gridLinesFollowTheFieldRules() {
    struct Case {
      int row;
      PatternCell cell;
      const char* line;
    };
    const Case cases[] = {
        {0, {}, "000 --- --- --- --- --- 000 NONE"},
        {9, {84, 0, 1, 0, 0}, "009 C-7 001 --- --- --- 000 NONE"},
        {10, {129, 0, 0, 0, 0}, "010 A-A 000 --- --- --- 000 NONE"},
        {11, {0, 60, 0, 1, 1}, "011 --- --- C-5 --- +01 001 PITCHBEND"},
        {12, {0, 60, 0, 0, 1}, "012 --- --- C-5 --- =00 001 PITCHBEND"},
        {13, {0, 60, 7, -99, 1}, "013 --- --- C-5 --- -99 001 PITCHBEND"},
        {14, {0, 0, 0, 0, 1}, "014 --- --- --- --- =00 001 PITCHBEND"},
        {15, {0, 255, 0, 3, 76}, "015 --- --- --- 255 --- 076 FIRE EXTERNAL EVENT"},
        // Damaged cells from files: no name, but nothing breaks.
        {16, {140, 0, 2, 0, 0}, "016 ??? 002 --- --- --- 000 NONE"},
        {17, {0, 200, 0, 5, 1}, "017 --- --- ??? 200 +05 001 PITCHBEND"},
        {18, {0, 9, 0, 0, 200}, "018 --- --- --- 009 --- 200 ???"},
    };
    for (const Case& c : cases)
      QCOMPARE(QString::fromStdString(GridLine(c.row, c.cell)), QString::fromLatin1(c.line));
    // A damaged pattern draws like any other.
    Cell(3) = PatternCell{255, 255, 255, -128, 255};
    screen->RedrawGrid();
    QCOMPARE(Line(3), Reference(QStringLiteral("003 ??? 255 --- 255 --- 255 ???")));
  }

  void tenTypedNotesAreUndoneByTenCtrlZ() {
    // Installs the real keyboard filter so QTest key clicks, Ctrl+Z and Ctrl+Y included, take the
    // normal path; it is removed at the end.
    InstallKeyboardFilter(ctx->keyboard);
    EditMode(true);
    // A cell outside rows 0..9 must come through the undo and redo round unchanged.
    Cell(30) = PatternCell{1, 2, 3, 4, 5};
    const std::vector<PatternCell> before = Cells(1);
    // Z S X D C V G B H N give notes 84..93, one semitone apart, on rows 0..9.
    const Qt::Key notes[] = {Qt::Key_Z, Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C,
                             Qt::Key_V, Qt::Key_G, Qt::Key_B, Qt::Key_H, Qt::Key_N};
    for (Qt::Key k : notes) QTest::keyClick(screen->windowHandle(), k);
    QCOMPARE(Row(), 10);
    QCOMPARE(Cell(9).note, 84 + 9);
    // Each typed note is its own undo step.
    QCOMPARE(ctx->session.door.history.UndoCount(), 10u);
    for (int i = 0; i < 10; ++i) QTest::keyClick(screen->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Cells(1), before);
    QCOMPARE(HelpShown(), std::string("Undone: Enter note"));
    // An eleventh Ctrl+Z has nothing to undo and leaves the pattern as it is.
    QTest::keyClick(screen->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(HelpShown(), std::string("Nothing to undo."));
    QCOMPARE(Cells(1), before);
    QTest::keyClick(screen->windowHandle(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Cell(0).note, 84);
    QCOMPARE(HelpShown(), std::string("Redone: Enter note"));
    for (int i = 0; i < 9; ++i) QTest::keyClick(screen->windowHandle(), Qt::Key_Y, Qt::ControlModifier);
    // After the first redo and nine more, this eleventh Ctrl+Y reports that there is nothing to
    // redo.
    QTest::keyClick(screen->windowHandle(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(HelpShown(), std::string("Nothing to redo."));
    QCOMPARE(Cell(9).note, 84 + 9);
    RemoveKeyboardFilter(ctx->keyboard);
  }

  void aRecordingPassIsUndoneAtOnce() {
    EditMode(true);
    // Second rounds each entry down to an even row: 3→2, 9→8, 21→20, while 20 and 40 stay where
    // they are.
    Choose(1253, 1);  // "Second"
    const std::vector<PatternCell> before = Cells(1);
    Click(1056);
    QVERIFY(screen->patternPlaying());
    QVERIFY(ShowsHelp(kHelpPatternPlaying));
    for (int row : {3, 9, 20, 21, 40}) {
      PutCursor(row, 0);
      Key('Z');
      QCOMPARE(Row(), row);  // the cursor is the playing row
    }
    PutCursor(9, 4);
    // M is the base note plus 11, giving 95, which goes into the destination of row 8 (row 9
    // rounded down).
    Key('M');
    // Entries made during play add no undo step until play stops.
    QCOMPARE(ctx->session.door.history.UndoCount(), 0u);
    Click(1057);
    QVERIFY(!screen->patternPlaying());
    QVERIFY(ShowsHelp(kHelpMusicStopped));
    QCOMPARE(ctx->session.door.history.UndoCount(), 1u);
    for (int row : {2, 8, 20, 40}) QCOMPARE(Cell(row).note, 84);
    QCOMPARE(Cell(8).param, 95);
    // The fourth stroke field set makes this Ctrl+Z, which takes back the whole recording pass at
    // once.
    screen->KeyPressed(KeyStroke{'Z', 'Z', false, true});
    QCOMPARE(Cells(1), before);
    QCOMPARE(HelpShown(), std::string("Undone: Record pattern"));
  }

  void playStopAndPlaySong() {
    PlaybackEngine& engine = ctx->session.engine;
    Click(1056);
    QVERIFY(engine.playing && engine.patternMode);
    QCOMPARE(engine.patternRow, 63);  // the first tick enters row 0
    {
      EngineLock hold(engine.lock);
      engine.paused = true;
      // These are set under the lock to show that Stop leaves both paused and songBar as they
      // were.
      engine.songBar = 3;
    }
    Click(1057);
    QVERIFY(!engine.playing && !engine.patternMode);
    QVERIFY(engine.paused);  // unlike the song editor's Stop
    QCOMPARE(engine.songBar, 3);
    QVERIFY(QApplication::focusWidget() == screen->keyCatcher());
    // Play Song during pattern play ends pattern play: entries go to the cursor again.
    Click(1056);
    // 1058 is Play Song.
    Click(1058);
    QVERIFY(ShowsHelp(kHelpSongPlaying));
    QVERIFY(engine.playing && !engine.patternMode);
    QVERIFY(!screen->patternPlaying());
    EditMode(true);
    PutCursor(14, 0);
    // Fourth is chosen, but the note still lands on row 14 because pattern play has ended.
    Choose(1253, 3);
    Key('Z');
    QCOMPARE(Cell(14).note, 84);
    QCOMPARE(Row(), 15);
    // A hand-over stops as "Stop" does.
    Click(1056);
    screen->HandOver(kSongEditor);
    QVERIFY(!engine.playing && !engine.patternMode);
    QCOMPARE(ctx->shell.nextScreen, kSongEditor);
    ctx->ReleaseEngineLock();
  }

  void rowFollowIsPostedToTheUiThreadAndCoalesced() {
    PlaybackEngine& engine = ctx->session.engine;
    // While the screen is open, the engine has a row target.
    QVERIFY(engine.onPatternRow);
    PatternGridView* view = screen->gridView();
    // Flushes pending redraws first, so the compose count is a steady baseline.
    QCoreApplication::processEvents();
    const int composed = view->composeCount();
    // The engine's thread enters 30 rows while the user interface is busy elsewhere.
    std::thread audio([&engine] {
      EngineLock hold(engine.lock);
      PlayPattern(engine);
      // PlayPattern leaves the row at 63, so 30 advances end on row 29.
      for (int row = 0; row < 30; ++row) {
        engine.tickCountdown = 1;
        AdvanceRow(engine);
      }
    });
    audio.join();
    QCOMPARE(view->composeCount(), composed);  // nothing was drawn on the engine's thread
    // Delivers the queued MetaCall events, which is how queued method calls reach the screen.
    QCoreApplication::sendPostedEvents(screen.get(), QEvent::MetaCall);
    QCOMPARE(view->composeCount(), composed + 1);  // one redraw for the 30 rows
    QCOMPARE(Row(), 29);
    QCOMPARE(view->image().pixel(399, 14 * 10), grid_colour::kCursorRow);
    QCOMPARE(Line(10), Reference(QStringLiteral("029 --- --- --- --- --- 000 NONE"), 0));
    // Closed, the screen is no target any more.
    Close();
    QVERIFY(!engine.onPatternRow);
  }

  void clicksAndTheWheelMoveTheCursor() {
    PutCursor(30, 0);
    screen->RedrawGrid();
    // The list takes focus first, so the click has to win it back for the key catcher.
    Control<QListWidget>(1085)->setFocus();
    // Rows 20..40 are shown: line 2 is row 22; character 17 is the param's tens digit.
    QTest::mouseClick(screen->gridView(), Qt::LeftButton, {}, QPoint(17 * 8 + 3, 2 * 14 + 5));
    QCOMPARE(Row(), 22);
    QCOMPARE(ctx->session.editor.cursorColumn, 6);
    QVERIFY(QApplication::focusWidget() == screen->keyCatcher());
    // Between fields only the row moves.
    QTest::mouseClick(screen->gridView(), Qt::LeftButton, {}, QPoint(2, 5 * 14 + 1));
    QCOMPARE(Row(), 17);
    QCOMPARE(ctx->session.editor.cursorColumn, 6);
    // An angle delta of -360 is three 120-unit notches down, so 17 + 3 gives 20.
    QWheelEvent down(QPointF(100, 100), screen->gridView()->mapToGlobal(QPointF(100, 100)), {}, {0, -360},
                     Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(screen->gridView(), &down);
    QCOMPARE(Row(), 20);
    // Thirty notches up from row 20 would reach -10; the row is held at 0.
    QWheelEvent up(QPointF(100, 100), screen->gridView()->mapToGlobal(QPointF(100, 100)), {}, {0, 120 * 30},
                   Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(screen->gridView(), &up);
    QCOMPARE(Row(), 0);  // the wheel stops at the first row
    // A click anywhere else on the screen gives the focus back to the KeyCatcher.
    Control<QListWidget>(1085)->setFocus();
    // (600, 500) lies outside the grid.
    QTest::mouseClick(screen.get(), Qt::LeftButton, {}, QPoint(600, 500));
    QVERIFY(QApplication::focusWidget() == screen->keyCatcher());
  }

  void patternButtonsRunTheirOperations() {
    MakeSong();
    Song& song = ctx->session.song;
    SelectPatternLine(1);
    song.Cell(2, 0) = PatternCell{13, 0, 2, 0, 0};
    song.Cell(2, 4) = PatternCell{30, 0, 0, 0, 0};
    song.Cell(2, 8) = PatternCell{0, 20, 0, 1, 1};
    struct Case {
      int id;
      int help;
      int row;
      PatternCell expect;
    };
    // The cases run in order, each on the previous result. Note Up turns 13 into 14 and Note Down
    // brings it back. Octave Up raises the destination param on row 8 from 20 to 32, and Octave
    // Down lowers it again. Then instrument 2 becomes entry instrument 3, and Clear Odd empties
    // row 0.
    const Case cases[] = {
        {1126, kHelpNoteUp, 0, {14, 0, 2, 0, 0}},
        {1127, kHelpNoteDown, 0, {13, 0, 2, 0, 0}},
        {1129, kHelpOctaveUp, 8, {0, 32, 0, 1, 1}},
        {1130, kHelpOctaveDown, 8, {0, 20, 0, 1, 1}},
        {1128, kHelpInstrumentsReplaced, 0, {13, 0, 3, 0, 0}},
        {1044, kHelpClearOdd, 0, {0, 0, 0, 0, 0}},
    };
    ctx->session.editor.entryInstrument = 3;
    for (const Case& c : cases) {
      // The cursor is moved off home before each button, and each button puts it back at row 0,
      // field 0.
      PutCursor(33, 9);
      Click(c.id);
      QVERIFY2(ShowsHelp(c.help), qPrintable(QString::number(c.id)));
      ExpectCell(song.Cell(2, c.row), c.expect, qPrintable(QString::number(c.id)));
      QCOMPARE(Row(), 0);
      QCOMPARE(ctx->session.editor.cursorColumn, 0);
      QVERIFY(QApplication::focusWidget() == screen->keyCatcher());
    }
    QCOMPARE(song.Cell(2, 4).note, 30);  // "Clear Odd" kept the second note
    // Copy keeps the cursor; Paste on another pattern brings the cells.
    PutCursor(33, 9);
    Click(1041);
    QVERIFY(ShowsHelp(kHelpPatternCopied));
    QCOMPARE(Row(), 33);
    SelectPatternLine(3);
    QCOMPARE(ctx->session.song.currentPattern, 4);
    Click(1042);
    QVERIFY(ShowsHelp(kHelpPatternPasted));
    QCOMPARE(Cells(4), Cells(2));
    // Paste brings the cells but keeps the target pattern's name.
    QCOMPARE(song.patternNames[4], std::string("Outro"));
    Click(1043);
    QVERIFY(ShowsHelp(kHelpPatternCleared));
    QCOMPARE(Cells(4), std::vector<PatternCell>(kPatternRows));
    Click(1045);
    QVERIFY(ShowsHelp(kHelpClearEven));
  }

  void newDeleteAndRename() {
    MakeSong();
    screen->RefreshControls();
    auto* list = Control<QListWidget>(1085);
    // 1060 appends pattern 5 with an empty name, listed as "5:", and selects it.
    Click(1060);
    QVERIFY(ShowsHelp(kHelpPatternCreated));
    QCOMPARE(ctx->session.song.PatternCount(), 6);
    QCOMPARE(ctx->session.song.currentPattern, 5);
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->item(4)->text(), QStringLiteral("5:"));
    QCOMPARE(list->currentRow(), 4);
    // Rename through the name button and through a double-click in the list.
    prompts->values.push_back(ValueEntry{true, 0, QStringLiteral("Bridge")});
    Click(1099);
    QVERIFY(ShowsHelp(kHelpRenamePatternButton));
    QCOMPARE(list->item(4)->text(), QStringLiteral("5:Bridge"));
    QCOMPARE(Control(1099)->text(), QStringLiteral("Bridge"));
    SelectPatternLine(1);
    prompts->values.push_back(ValueEntry{true, 0, QStringLiteral("Verse 2")});
    emit list->itemDoubleClicked(list->item(1));
    QVERIFY(ShowsHelp(kHelpRenamePatternList));
    QCOMPARE(ctx->session.song.patternNames[2], std::string("Verse 2"));
    // No value is queued, so the prompt is not accepted and the name stays.
    Click(1099);  // not accepted: nothing changes
    QCOMPARE(ctx->session.song.patternNames[2], std::string("Verse 2"));
    // Delete asks while the layout plays the pattern; No keeps it.
    ctx->session.song.CurrentSubsong().layout[0][0] = LayoutEntry{2, 64};
    prompts->yesNo = {false};
    Click(1092);
    QCOMPARE(Asked("question").back()->text,
             QStringLiteral("The pattern is still used in the song\nContinue anyway?"));
    QCOMPARE(ctx->session.song.PatternCount(), 6);
    prompts->yesNo = {true};
    Click(1092);
    QVERIFY(ShowsHelp(kHelpPatternDeleted));
    QCOMPARE(ctx->session.song.PatternCount(), 5);
    QCOMPARE(list->count(), 4);
    // Deleting pattern 2 shifts the later patterns down: Chorus is now pattern 2.
    QCOMPARE(list->item(1)->text(), QStringLiteral("2:Chorus"));
    // A layout entry that pointed at the deleted pattern now points at pattern 0.
    QCOMPARE(ctx->session.song.CurrentSubsong().layout[0][0].pattern, 0);
    while (ctx->session.song.PatternCount() > 2) Click(1092);
    Click(1092);
    QCOMPARE(
        Asked("message").back()->text,
        QStringLiteral("You can't delete this pattern.\nThere always has to be at least one pattern..."));
    QCOMPARE(ctx->session.song.currentPattern, 1);
  }

  void patternListChoosesThePatternAndPutsTheCursorHome() {
    MakeSong();
    screen->RefreshControls();
    PutCursor(20, 6);
    Control<QListWidget>(1085)->setCurrentRow(2);
    QCOMPARE(ctx->session.song.currentPattern, 3);
    QCOMPARE(Row(), 0);
    QCOMPARE(ctx->session.editor.cursorColumn, 0);
    QCOMPARE(Control(1099)->text(), QStringLiteral("Chorus"));
    QVERIFY(QApplication::focusWidget() == screen->keyCatcher());
  }

  void patternFilesSaveAndLoad() {
    MakeSong();
    SelectPatternLine(0);
    Cell(7) = PatternCell{60, 5, 2, 0, 0};
    const QString file = TempPath("intro.smp");
    prompts->files = {file};
    Click(1093);
    QVERIFY(ShowsHelp(kHelpPatternSaved));
    QCOMPARE(Asked("save").back()->text,
             QStringLiteral("Sonimox Pattern (*.smp)|*.smp|All Files (*.*)|*.*||"));
    // The saved file is 326 bytes: 320, plus the five characters of "Intro", plus 1.
    QCOMPARE(ReadBytes(file).size(), size_t(320 + 5 + 1));
    // The cursor is moved off home to show that loading puts it back at row 0, field 0.
    PutCursor(9, 9);
    prompts->files = {file};
    Click(1061);
    QVERIFY(ShowsHelp(kHelpPatternLoaded));
    // The loaded pattern is appended as pattern 5, selected, and takes its name from the file.
    QCOMPARE(ctx->session.song.PatternCount(), 6);
    QCOMPARE(ctx->session.song.currentPattern, 5);
    QCOMPARE(Cells(5), Cells(1));
    QCOMPARE(Control<QListWidget>(1085)->item(4)->text(), QStringLiteral("5:Intro"));
    QCOMPARE(Row(), 0);
    QCOMPARE(ctx->session.editor.cursorColumn, 0);
    // A file of only cells adds nothing; neither does a cancelled dialog.
    std::ofstream(TempPath("short.smp").toStdString(), std::ios::binary) << std::string(320, '\0');
    prompts->files = {TempPath("short.smp")};
    Click(1061);
    QCOMPARE(Asked("message").back()->text, QStringLiteral("Pattern isn't valid..."));
    QCOMPARE(Asked("message").back()->caption, QStringLiteral("Bummer"));
    // An empty path stands for a cancelled dialog.
    prompts->files = {QString()};
    Click(1061);
    QCOMPARE(ctx->session.song.PatternCount(), 6);
    // A path in a directory that does not exist makes saving fail; the message carries the path
    // and the system's error text.
    prompts->files = {TempPath("no/such/dir/x.smp")};
    Click(1093);
    QCOMPARE(Asked("message").back()->text, QStringLiteral("Couldn't save pattern\n\n") +
                                                TempPath("no/such/dir/x.smp") +
                                                QStringLiteral("\nNo such file or directory"));
    QVERIFY(QApplication::focusWidget() == screen->keyCatcher());
  }

 private:
  // Selects line `line` of the pattern list (pattern line + 1) as a user does.
  void SelectPatternLine(int line) {
    // Refreshes first, so the list has lines for any patterns the test added before a row is
    // chosen.
    screen->RefreshControls();
    Control<QListWidget>(1085)->setCurrentRow(line);
  }
};

// Creates the QApplication the widgets need and runs every private slot, each between init and
// cleanup.
QTEST_MAIN(PatternEditorTest)
#include "pattern_editor_test.moc"
