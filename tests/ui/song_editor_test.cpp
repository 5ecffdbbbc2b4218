// The song editor screen driven through its controls, keys and mouse, with scripted prompts.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <zip.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "files/song_file.h"
#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/help_messages.h"
#include "ui/key_catcher.h"
#include "ui/keyboard.h"
#include "ui/scripted_prompts.h"
#include "ui/screen_parts.h"
#include "ui/song_editor.h"

using namespace sonimox;

namespace {

// Reads the whole file into memory as raw bytes. A path that cannot be opened yields an empty
// vector, so a missing output file shows up in the size comparisons below rather than as an
// exception.
std::vector<uint8_t> ReadBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit value at byte offset `at`, the byte order of WAV header fields. For
// example, the bytes 44 AC 00 00 give 0x0000AC44 = 44100. The caller must keep at + 3 inside `b`.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A song that sounds: Instrument 1 plays a saw, pattern 1 holds notes, channels 0 and 1 play it.
void MakeSoundingSong(PlaybackEngine& engine) {
  // Every change below is made under the engine's lock, so the audio side never sees a half-built
  // song.
  Song& song = engine.song;
  EngineLock hold(engine.lock);
  // Instrument 0 is the one the notes below name as 1, and its first wave is set from preset 4's
  // points.
  Instrument& in = song.Instr(0);
  in.waves[0] = PresetWaves()[4].points;
  // Adds patterns of kPatternRows cells each, naming them "pat" plus the pattern count, until
  // pattern index 3 exists. Lane 1 needs pattern 3 and the tests expect PatternCount() == 4.
  while (song.PatternCount() < 4) {
    song.patterns.resize(song.patterns.size() + kPatternRows);
    song.patternNames.push_back("pat" + std::to_string(song.PatternCount()));
  }
  // Writes a note into pattern 1 on every eighth row. The note value climbs by 2 each time: row 0
  // gets 49, row 8 gets 51, row 16 gets 53, and so on. Each note uses instrument 1.
  for (int r = 0; r < kPatternRows; r += 8) song.Cell(1, r) = PatternCell{uint8_t(49 + r / 4), 0, 1, 0, 0};
  Subsong& sub = song.CurrentSubsong();
  // Lane 0 plays pattern 1 for 64 rows. Lane 1 plays pattern 3 for 32 rows and then pattern 1;
  // several tests click lane 1's first block, the 32-row entry.
  sub.layout[0][0] = LayoutEntry{1, 64};
  sub.layout[1][0] = LayoutEntry{3, 32};
  sub.layout[1][1] = LayoutEntry{1, 64};
  // Playback stops after three bars, the figure songFrames in
  // renderUntilTheSongEndsMatchesTheCommandLine is built on.
  sub.endBar = 3;
  // A nonzero echo on lane 0, so renders carry an echo tail after the song ends.
  sub.echo[0] = 40;
}

// A Digital Mugician module with one song "Tiny" of one step playing track 0 on all four channels.
std::vector<uint8_t> TinyModule() {
  // The module begins with this 24-character text. The pointer pair copies exactly 24 bytes and
  // leaves out the literal's terminating null.
  std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(" MUGICIAN/SOFTEYES 1990 "),
                           reinterpret_cast<const uint8_t*>(" MUGICIAN/SOFTEYES 1990 ") + 24);
  // Both helpers write big-endian, high byte first, unlike U32 above, which reads the
  // little-endian WAV header.
  auto u16 = [&](uint16_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); };
  auto u32 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); };
  u16(0);  // no arpeggio block
  u16(1);  // one track
  // Eight per-song values; only the first song slot gets 1, its single step.
  for (int s = 0; s < 8; ++s) u32(s == 0 ? 1 : 0);
  u32(1);  // instruments
  u32(0);  // waveforms
  u32(0);  // sample headers
  u32(0);  // sample data
  // Eight song headers, each made of four bytes followed by a 12-byte title padded with nulls.
  // Only slot 0 has a nonzero fourth byte and a title, "Tiny".
  for (int s = 0; s < 8; ++s) {
    out.insert(out.end(), {0, 0, 0, uint8_t(s == 0 ? 1 : 0)});
    std::string title = s == 0 ? "Tiny" : "";
    title.resize(12, '\0');
    out.insert(out.end(), title.begin(), title.end());
  }
  // Because every byte of this block is zero, all four channels get track 0 with no transpose.
  out.insert(out.end(), 8, 0);   // the step: track 0, no transpose, on all channels
  out.insert(out.end(), 16, 0);  // the instrument
  // A 256-byte track in which only the first two bytes are set; every other row stays zero.
  std::vector<uint8_t> track(256, 0);
  track[0] = 12;  // a note in row 0
  track[1] = 1;
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

}  // namespace

// Drives the song editor with ScriptedPrompts in place of real dialogs. Each test queues its
// answers (values, yes/no, file names) before the click that asks, then inspects what was asked
// through Asked(). Every test slot runs between init and cleanup on a fresh AppContext and screen.
class SongEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppContext> ctx;
  // Non-owning pointer. init moves the ScriptedPrompts it points to into ctx, so it stays valid
  // only until cleanup resets ctx.
  ScriptedPrompts* prompts = nullptr;
  std::unique_ptr<SongEditor> screen;
  QTemporaryDir dir;

  // Builds a new SongEditor on the same context each time. Close followed by Open therefore shows
  // which choices live in ctx->session rather than in the widgets.
  void Open() {
    screen = std::make_unique<SongEditor>(*ctx);
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
  }
  void Close() {
    screen->CloseScreen();
    screen.reset();
  }
  // Looks a control up by the object name ControlName gives its id. A missing control stops the
  // whole run through qFatal instead of returning null.
  template <class W = QAbstractButton>
  W* Control(int id) {
    W* w = screen->findChild<W*>(ControlName(id));
    if (!w) qFatal("no control %d", id);
    return w;
  }
  // A programmatic click: it emits the button's signals but moves no mouse. Press below is the
  // counterpart that goes through a real mouse press.
  void Click(int id) { Control(id)->click(); }
  // A key as the keyboard filter hands it to the screen.
  void Key(int code) { static_cast<EditorScreen&>(*screen).KeyMessage(KeyStroke{code, code, false}); }
  // The text a value field's button shows, such as "120" on the tempo field 1127.
  QString Shown(int id) { return Control(id)->text(); }
  // Queues an accepted value whose text is its decimal form, then clicks the field, so the value
  // prompt the click opens takes that entry. The entry must be queued first, or the prompt finds
  // nothing to answer with.
  void Type(int id, int value) {
    prompts->values.push_back(ValueEntry{true, value, QString::number(value)});
    Click(id);
  }
  // Same as Type, but for name fields: the numeric part is 0 and the text carries the answer.
  void TypeText(int id, const QString& text) {
    prompts->values.push_back(ValueEntry{true, 0, text});
    Click(id);
  }
  Subsong& Sub() { return ctx->session.song.CurrentSubsong(); }
  // The message the help bar is fading in.
  std::string HelpShown() const {
    // Takes the help bar's second 80 characters, which hold the incoming message, and strips
    // trailing space padding so comparisons with plain strings work.
    std::string shown(ctx->helpBar.text().substr(80, 80));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }
  // Matches only the first line of the numbered help message, the line the bar shows.
  bool ShowsHelp(int index) const { return HelpShown() == HelpMessageLine(index, 0); }
  // Clicks in window coordinates, so the click lands on whatever the screen draws at that point,
  // such as the layout picture or the ruler.
  void ClickAt(QPoint p) { QTest::mouseClick(screen->windowHandle(), Qt::LeftButton, {}, p); }
  // A button pressed with the mouse, as a user does (a programmatic click presses nothing).
  void Press(int id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
  // Keys typed on the screen's window reach it through the keyboard filter, as in the tracker.
  void TypeOnWindow() {
    // Both the filter and an active window are needed before KeyOnWindow: keys reach the screen
    // only through the filter and only when its window is in front.
    InstallKeyboardFilter(ctx->keyboard);
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
  }
  void KeyOnWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Goes through the window like a real key press, unlike Key above, which calls KeyMessage
    // directly.
    QTest::keyClick(screen->windowHandle(), key, modifiers);
  }
  // Window point at (x, y) inside the layout picture. Lane c's middle is y = 16 * c + 7, and a
  // negative y lands on the ruler above the lanes, as rulerClickThroughTheWindowSetsTheStart uses
  // with -10.
  QPoint Picture(int x, int y) const { return LayoutOrigin(false) + QPoint(x, y); }
  // The wheel turned over point `at` of `w`, handed on as the window does: to the control under
  // the point, then to its parents while none takes it.
  void WheelAt(QWidget* w, QPoint at, int delta) {
    // Starts at the deepest child under the point, or at `w` itself when no child is there.
    QWidget* under = w->childAt(at);
    if (!under) under = w;
    QPoint p = under->mapFrom(w, at);
    // Climbs through parent widgets and stops at the window, so the event never leaves the screen.
    for (QWidget* target = under; target; target = target->isWindow() ? nullptr : target->parentWidget()) {
      // A fresh event for each target, because Qt events cannot be re-sent once accepted or
      // ignored. A delta of 120 is one notch, and negative values turn toward the user.
      QWheelEvent wheel(p, target->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &wheel);
      // A widget that keeps the event accepted stops the walk, as Qt's own propagation does.
      if (wheel.isAccepted()) return;
      // The point is moved into the parent's coordinates before the next round.
      p = target->mapToParent(p);
    }
  }
  // Everything written lands in the per-run temporary directory, which QTemporaryDir removes when
  // the test object goes.
  QString TempPath(const QString& name) const { return dir.filePath(name); }
  // Collects the prompts asked so far of one kind ("message", "question", "open", "save", "value")
  // in the order they were asked, so .back() is the latest.
  std::vector<const AskedPrompt*> Asked(const QString& kind) const {
    std::vector<const AskedPrompt*> out;
    for (const AskedPrompt& a : prompts->asked)
      if (a.kind == kind) out.push_back(&a);
    return out;
  }

  // The sounding song saved as SONG and rendered by the tracker with the output's tick countdown at
  // 1000 frames, after `choose` set the render's length, and by the command line with `args`.
  void RenderLiveAndByCli(const QString& song, const std::function<void()>& choose, const QStringList& args,
                          std::vector<uint8_t>& live, std::vector<uint8_t>& reference) {
    // Builds the sounding song and saves it, so the command line renders exactly the song the
    // tracker holds.
    MakeSoundingSong(ctx->session.engine);
    QCOMPARE(SaveSong(ctx->session.song, song.toStdString()), kSongSaved);
    ctx->session.sound().Stop();  // the timer must not move the countdown set below
    {
      // Sets the output's countdown under the lock: the render starts its first tick after 1000
      // frames instead of wherever the output happened to stand.
      EngineLock hold(ctx->session.engine.lock);
      ctx->session.engine.frameCountdown = 1000;
    }
    // Runs after the countdown is set and before the render button, so it can set the length or
    // tick the "until the end" box.
    choose();
    const QString wav = TempPath("live.wav");
    // The render's save prompt answers with this path.
    prompts->files = {wav};
    Click(1125);
    live = ReadBytes(wav);
    const QString cliWav = TempPath("cli.wav");
    QProcess cli;
    // SONIMOX_CLI names the command-line tool. `args` are appended after the fixed render options,
    // so each caller can add its own length.
    cli.start(QStringLiteral(SONIMOX_CLI), QStringList{"render", song, "--force", "-o", cliWav} + args);
    QVERIFY(cli.waitForFinished(120000));
    // On a nonzero exit the tool's error output becomes the failure message.
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    reference = ReadBytes(cliWav);
  }

 private slots:
  // Builds a fresh context for each test. The prompts are installed before the screen opens, and
  // the song exists before Open, so the controls read it when they are created.
  void init() {
    ctx = std::make_unique<AppContext>();
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    ctx->prompts = std::move(scripted);
    ctx->helpBar.Create(16);
    ctx->shell.splashPending = 0;  // the splash screen has its own test in the shell's suite
    ctx->session.engine.channelsInUse = 4;
    // Starts from a new song and the default arpeggio tables, the state the tests' expected
    // defaults (120 bpm, echo delay 32768) are read from.
    NewSong(ctx->session.engine);
    InstallDefaultArpeggioTables(ctx->session.song);
    QCOMPARE(ctx->StartAudioReporting(nullptr), 0);  // SDL's dummy driver
    Open();
  }
  void cleanup() {
    // The guard handles a screen that is already gone; each test otherwise leaves one open.
    if (screen) Close();
    ctx.reset();
  }

  // Checks placement in dialog units through DluRect, the window caption, list contents, default
  // values and the welcome help.
  void controlsSitAtTheirPlacesWithTheirCaptions() {
    QCOMPARE(screen->windowTitle(), QStringLiteral("Sonimox - Song Edit"));
    QCOMPARE(Control<QScrollBar>(1089)->geometry(), DluRect(73, 258, 267, 10));
    QCOMPARE(Control<QListWidget>(1085)->geometry(), DluRect(350, 93, 56, 144));
    QCOMPARE(Control(1125)->text(), QStringLiteral("Render to Disk"));
    QCOMPARE(Control(1064)->isEnabled(), false);  // "SONG-EDIT"
    // The picture lies between the lanes' echo buttons and the pattern list, its lanes beside them.
    const QRect picture(LayoutOrigin(false), QSize(400, 256));
    QVERIFY(Control(1123)->geometry().right() < picture.left());  // lane 0's echo "+"
    QVERIFY(Control<QListWidget>(1085)->geometry().left() > picture.right());
    // For each of the 16 lanes, the mute button (1067 + c) sits within 6 pixels of the lane's
    // middle row in the picture, and the solo button (1107 + c) reads "S".
    for (int c = 0; c < 16; ++c) {
      const QRect mute = Control(1067 + c)->geometry();
      QCOMPARE(Control(1107 + c)->text(), QStringLiteral("S"));
      QVERIFY2(std::abs(mute.center().y() - (picture.top() + 16 * c + 7)) <= 6, qPrintable(QString::number(c)));
    }
    QCOMPARE(QString::fromLatin1(screen->ToolTipText(1168)),
             QStringLiteral("Set the amount of echo used on this channel (0-255)"));
    QCOMPARE(QString::fromLatin1(screen->ToolTipText(1085)),
             QStringLiteral("Select the current pattern which you can insert into the song (Doubleclick is rename)"));
    // The scroll bar has no tooltip at all, and ToolTipText returns null for it rather than an
    // empty string.
    QVERIFY(screen->ToolTipText(1089) == nullptr);
    QCOMPARE(Control<QComboBox>(1130)->count(), 4);
    QCOMPARE(Control<QComboBox>(1130)->itemText(3), QStringLiteral("Jerky"));
    QCOMPARE(Control<QComboBox>(1131)->currentText(), QStringLiteral("4"));
    QCOMPARE(Control<QListWidget>(1085)->item(0)->text(), QStringLiteral("1:Empty"));
    QCOMPARE(Control<QComboBox>(1143)->currentText(), QStringLiteral("1:Empty"));
    QCOMPARE(Shown(1127), QStringLiteral("120"));
    QCOMPARE(Shown(1189), QStringLiteral("32768"));
    QCOMPARE(Shown(1202), QStringLiteral("10"));
    QVERIFY(ShowsHelp(kHelpWelcomeSongEditor));
  }

  // Echo levels are one byte. "+" at 255 wraps to 0, "-" at 0 wraps to 255, and a typed value
  // keeps its low byte.
  void echoLevelsWrapAndTakeTheTypedLowByte() {
    Type(1106, 255);
    Click(1123);  // "+" at 255
    QCOMPARE(int(Sub().echo[0]), 0);
    QCOMPARE(Shown(1106), QStringLiteral("0"));
    Click(1141);  // "-" at 0
    QCOMPARE(int(Sub().echo[0]), 255);
    Type(1186, 300);
    // 300 keeps its low byte: 300 - 256 = 44.
    QCOMPARE(int(Sub().echo[15]), 44);
    Type(1186, -1);
    // -1 has the low byte 0xFF, which is 255.
    QCOMPARE(int(Sub().echo[15]), 255);
    QVERIFY(ShowsHelp(kHelpEchoLevel));
    // A default ValueEntry is a cancelled prompt, as if Escape were pressed; the level must stay
    // 255.
    prompts->values.push_back(ValueEntry{});  // Escape: nothing changes
    Click(1186);
    QCOMPARE(int(Sub().echo[15]), 255);
  }

  // Each field limits what it takes. Start row 56 plus one "+" stays 56, and typed 63 also leaves
  // 56. A typed end row of 13 becomes 8. Tempo is capped at 300. A typed echo delay of 100 is
  // raised to 2000, and its "+" adds 100. Amplification stops at 999. A render length of 0 becomes
  // 1, and "+" then gives 11.
  void valueFieldsClampAndRoundRows() {
    Type(1084, 56);
    Click(1088);  // "+" on the start row at 56
    QCOMPARE(Sub().startRow, 56);
    Type(1084, 63);
    QCOMPARE(Sub().startRow, 56);
    QCOMPARE(Shown(1084), QStringLiteral("56"));
    Type(1101, 13);
    QCOMPARE(Sub().endRow, 8);
    Type(1127, 999);
    QCOMPARE(Sub().bpm, 300);
    Type(1127, 120);
    // At 120 bpm the engine takes 689 samples per tick, the same figure songFrames below uses.
    QCOMPARE(int(ctx->session.engine.samplesPerTick), 689);
    Click(1134);
    QCOMPARE(Sub().bpm, 119);
    QVERIFY(ShowsHelp(kHelpBpm));
    Type(1189, 100);
    QCOMPARE(int(Sub().echoDelay), 2000);
    Click(1191);
    QCOMPARE(int(Sub().echoDelay), 2100);
    Type(1192, 5000);
    QCOMPARE(int(Sub().amplification), 999);
    Type(1202, 0);
    QCOMPARE(ctx->session.editor.renderSeconds, 1);
    Click(1204);
    QCOMPARE(ctx->session.editor.renderSeconds, 11);
    QCOMPARE(Shown(1202), QStringLiteral("11"));
  }

  // Typing a start bar the view doesn't show scrolls the view to 96. Typing 101 keeps the view,
  // and typing bar 2 returns the view to 0 and puts the song cursor at (0, 0).
  void startBarOutsideTheViewMovesTheView() {
    Type(1083, 100);
    QCOMPARE(Sub().startBar, 100);
    QCOMPARE(ctx->session.editor.layoutScroll, 96);
    QCOMPARE(Control<QScrollBar>(1089)->value(), 96);
    Type(1083, 101);  // still visible: the view stays
    QCOMPARE(ctx->session.editor.layoutScroll, 96);
    Type(1083, 2);
    QCOMPARE(ctx->session.editor.layoutScroll, 0);
    QCOMPARE(ctx->session.editor.songCursor, (LayoutPoint{0, 0}));
  }

  // The loop box is refused when the loop and end positions are equal. Making them equal by typing
  // clears the loop without a message, while clicking the box in that state shows the message.
  void songLoopAndTheLoopRule() {
    Click(1145);  // loop (0, 0), end (1, 0): allowed
    QCOMPARE(int(Sub().songLoop), 1);
    // Typing 0 moves the end to bar 0, the loop position.
    Type(1099, 0);  // the end position now equals the loop position: cleared silently
    QCOMPARE(int(Sub().songLoop), 0);
    QVERIFY(!Control<QCheckBox>(1145)->isChecked());
    QVERIFY(Asked("message").empty());
    Click(1145);
    QCOMPARE(int(Sub().songLoop), 0);
    QVERIFY(!Control<QCheckBox>(1145)->isChecked());
    QCOMPARE(Asked("message").back()->text,
             QStringLiteral("You can't set the song to loop if the looppoint AND endpoint are the same"));
  }

  // setCurrentIndex alone emits no activated signal. Emitting it runs the screen's handler as a
  // user's choice would: index 0 of snap gives 8, and index 2 of pattern length gives 24.
  void listsKeepTheirChoicesAcrossScreens() {
    auto* snap = Control<QComboBox>(1094);
    auto* patlen = Control<QComboBox>(1095);
    snap->setCurrentIndex(0);
    emit snap->activated(0);
    patlen->setCurrentIndex(2);
    emit patlen->activated(2);
    QCOMPARE(ctx->session.editor.snapValue, 8);
    QCOMPARE(ctx->session.editor.newPatternLength, 24);
    QVERIFY(ShowsHelp(kHelpPatternLength));
    // Reopening rebuilds the lists, so the choices must come back from ctx->session.editor.
    Close();
    Open();
    QCOMPARE(Control<QComboBox>(1094)->currentText(), QStringLiteral("8"));
    QCOMPARE(Control<QComboBox>(1095)->currentText(), QStringLiteral("24"));
  }

  // The processor meter's timer runs while nothing plays. The label is overwritten with "x", and
  // the screen must replace it with a number within a second.
  void processorMeterUpdatesWhileNothingPlays() {
    QVERIFY(!ctx->session.engine.playing);
    auto* text = Control<QLabel>(1146);
    text->setText(QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(text->text() != QStringLiteral("x"), 1000);
    bool number = false;
    const int shown = text->text().toInt(&number);
    QVERIFY(number);
    // The bar shows the label's number clamped to 0 to 100.
    QCOMPARE(Control<QProgressBar>(1147)->value(), std::clamp(shown, 0, 100));
    // An empty history reads 0. Sixteen entries of 50 read 50, the sum of 800 divided by 16.
    QCOMPARE(CpuMeterValue({}), 0);
    std::array<int, 16> history{};
    history.fill(50);
    QCOMPARE(CpuMeterValue(history), 50);
    history.fill(4096);  // the sum wraps as a 16-bit number
    QCOMPARE(CpuMeterValue(history), 0);
  }

  // Insert, Delete and Break act on the block chosen by the last click in the picture. Each leaves
  // its own help message.
  void insertDeleteAndBreakThroughTheButtons() {
    MakeSoundingSong(ctx->session.engine);
    screen->RefreshControls();
    // No block has been clicked yet, so Insert only shows a help message.
    Click(1091);  // no cursor yet
    QVERIFY(ShowsHelp(kHelpInsertNoSelection));
    // Pattern 2 is chosen in the list, and the length for new entries is set to 16 directly.
    Control<QListWidget>(1085)->setCurrentRow(2);
    ctx->session.editor.newPatternLength = 16;
    ClickAt(Picture(20, 2 * 16 + 7));  // the first block of lane 2
    QCOMPARE(ctx->session.editor.selectedEntry, (LayoutEntryRef{2, 0}));
    QVERIFY(ShowsHelp(kHelpLayoutSelected));
    Click(1091);
    // Pattern 2 for 16 rows goes in before lane 2's empty block, and the cursor returns to (0, 0).
    QCOMPARE(Sub().layout[2][0], (LayoutEntry{2, 16}));
    QCOMPARE(Sub().layout[2][1], (LayoutEntry{0, 64}));
    QCOMPARE(ctx->session.editor.songCursor, (LayoutPoint{0, 0}));
    QVERIFY(ShowsHelp(kHelpEntryInserted));

    // x = 5 falls inside the 16-row entry just inserted; Delete removes it, and the empty block
    // moves back to the front.
    ClickAt(Picture(5, 2 * 16 + 7));
    Click(1092);
    QCOMPARE(Sub().layout[2][0], (LayoutEntry{0, 64}));
    QVERIFY(ShowsHelp(kHelpEntryDeleted));

    ctx->session.editor.snapValue = 16;
    // With a snap of 16, the click at 37 columns is pulled back to offset 32.
    ClickAt(Picture(37, 7));  // 37 columns into lane 0's 64-row block of pattern 1
    QCOMPARE(ctx->session.editor.cursorOffset, 32);
    Click(1093);
    // Break shortens lane 0's 64-row entry to the 32 rows before the cursor.
    QCOMPARE(Sub().layout[0][0], (LayoutEntry{1, 32}));
    QVERIFY(ShowsHelp(kHelpEntryBroken));
    // The Insert and Delete keys do what the buttons do.
    ClickAt(Picture(10, 16 + 7));
    // Lane 1's first entry is pattern 3 for 32 rows. Deleting it with the key moves pattern 1 for
    // 64 rows to the front.
    Key(vk::kDelete);
    QCOMPARE(Sub().layout[1][0], (LayoutEntry{1, 64}));
  }

  // Repeated presses of one "+" or "-" form a single undo step. Pressing another control, typing a
  // value or pressing a key starts a new step.
  void aRunOfPlusClicksIsUndoneAsOneStepAndRedone() {
    TypeOnWindow();
    // 120 + 3 = 123, recorded as one step.
    for (int i = 0; i < 3; ++i) Press(1086);  // bpm "+"
    QCOMPARE(Sub().bpm, 123);
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Sub().bpm, 120);
    QCOMPARE(int(ctx->session.engine.samplesPerTick), 689);
    QCOMPARE(Shown(1127), QStringLiteral("120"));
    QCOMPARE(HelpShown(), std::string("Undone: Tempo"));
    KeyOnWindow(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Sub().bpm, 123);
    // Undo and redo also reset the engine's samples per tick from the restored tempo.
    QCOMPARE(ctx->session.engine.samplesPerTick, SamplesPerTick(123));
    QCOMPARE(Shown(1127), QStringLiteral("123"));
    QCOMPARE(HelpShown(), std::string("Redone: Tempo"));
    // After undo to 120, Ctrl+Shift+Z redoes just as Ctrl+Y does, giving 123 again.
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Sub().bpm, 123);

    // A press on any other control ends a run: the clicks after it are a step of their own.
    Press(1134);
    Press(1134);
    Press(1057);  // "Stop"
    Press(1134);
    QCOMPARE(Sub().bpm, 120);
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Sub().bpm, 121);
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Sub().bpm, 123);
    // So does a typed value, and a key.
    Press(1191);
    Type(1189, 5000);
    Press(1191);
    KeyOnWindow(Qt::Key_Space);
    Press(1191);
    QCOMPARE(int(Sub().echoDelay), 5200);
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(int(Sub().echoDelay), 5000);
    QCOMPARE(HelpShown(), std::string("Undone: Echo delay"));

    // While a question is open in front of the screen, its keys undo nothing.
    QDialog question(screen.get());
    question.setModal(true);
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    QTest::keyClick(question.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(int(Sub().echoDelay), 5000);
    question.close();
    TypeOnWindow();                               // the screen in front again
    // The last undo removes the typed 5000 and restores 32868, the start value plus the first "+".
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);  // the typed value
    QCOMPARE(int(Sub().echoDelay), 32868);
  }

  // The new Subsong, plus a channel change in it, then playback paused inside it. Undo goes back
  // step by step.
  void undoBringsBackTheSubsongAndStopsWhatPlaysThere() {
    TypeOnWindow();
    Click(1062);  // a new Subsong, current
    // List index 7 is 8 channels, and the engine switches to them at once.
    emit Control<QComboBox>(1131)->activated(7);
    QCOMPARE(ctx->session.engine.channelsInUse, 8);
    Click(1056);
    Click(1124);
    QVERIFY(ctx->session.engine.playing && ctx->session.engine.paused);
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);  // the channel count: the output restarts with 4
    QCOMPARE(int(Sub().channelCount), 4);
    QCOMPARE(ctx->session.engine.channelsInUse, 4);
    QCOMPARE(Control<QComboBox>(1131)->currentText(), QStringLiteral("4"));
    QCOMPARE(HelpShown(), std::string("Undone: Channels"));
    QVERIFY(Asked("message").empty());  // the restart succeeded: nothing to report
    // Undoing the new Subsong removes it and stops the paused playback, leaving the pause button
    // unchecked and one entry in the list.
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);  // the new Subsong goes, and what played in it stops
    QCOMPARE(ctx->session.song.SubsongCount(), 1);
    QCOMPARE(ctx->session.song.currentSubsong, 0);
    QVERIFY(!ctx->session.engine.playing);
    QVERIFY(!Control(1124)->isChecked());
    QCOMPARE(Control<QComboBox>(1143)->count(), 1);
    QCOMPARE(HelpShown(), std::string("Undone: New subsong"));
    // Redo brings the Subsong back as the current one, under its list name "2:Empty".
    KeyOnWindow(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(ctx->session.song.currentSubsong, 1);
    QCOMPARE(Control<QComboBox>(1143)->currentText(), QStringLiteral("2:Empty"));
  }

  // With Ctrl held, the editing and note keys must neither change the song nor play a note. Ctrl+Z
  // itself still undoes.
  void keysWithCtrlPlayNoNoteAndWriteNothing() {
    MakeSoundingSong(ctx->session.engine);
    screen->RefreshControls();
    TypeOnWindow();
    ctx->settings.polyphonicKeyboard = 1;
    const std::vector<uint8_t> before = SongFileImage(ctx->session.song);
    // The one undoable change, which the Ctrl+Z below takes back, so the song image must then
    // equal `before`.
    Press(1191);  // echo delay "+"
    ClickAt(Picture(20, 16 + 7));  // lane 1's first block: Delete would remove it
    QCOMPARE(ctx->session.editor.selectedEntry, (LayoutEntryRef{1, 0}));
    // The live-note counter advances when the polyphonic keyboard plays a note, so an unchanged
    // value means none was played.
    const int counter = ctx->session.engine.liveNoteChannel;
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Space, Qt::Key_Q, Qt::Key_Down})
      KeyOnWindow(key, Qt::ControlModifier);
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(SongFileImage(ctx->session.song), before);  // only the undo changed the Song
    QCOMPARE(ctx->session.engine.liveNoteChannel, counter);
    // -1 on every channel means no instrument was started.
    for (const ChannelState& channel : ctx->session.engine.channels) QCOMPARE(channel.instrument, -1);
    // Ctrl+Down did not move the current pattern away from 1.
    QCOMPARE(ctx->session.song.currentPattern, 1);
    // Without Ctrl the same key does its work.
    KeyOnWindow(Qt::Key_Delete);
    QCOMPARE(Sub().layout[1][0], (LayoutEntry{1, 64}));
  }

  // Clear All, once confirmed, resets the live-note counter and drops the undo history, so the
  // tempo step made before it cannot be undone.
  void clearAllStartsOverTheLiveNoteCounterAndTheHistory() {
    ctx->settings.polyphonicKeyboard = 1;
    // Three advances take the counter from 0 to 3.
    for (int i = 0; i < 3; ++i) AdvanceLiveNoteChannel(ctx->session.engine, true);
    QCOMPARE(ctx->session.engine.liveNoteChannel, 3);
    TypeOnWindow();
    Press(1086);
    // The Clear All question is answered Yes.
    prompts->yesNo = {true};
    Click(1144);
    QCOMPARE(ctx->session.engine.liveNoteChannel, 0);
    QVERIFY(!ctx->session.door.history.CanUndo());
    KeyOnWindow(Qt::Key_Z, Qt::ControlModifier);  // nothing left to undo
    QCOMPARE(Sub().bpm, 120);
    QCOMPARE(HelpShown(), std::string("Nothing to undo."));
  }

  // A wheel turned over a closed, unfocused list changes neither the list nor the song nor the
  // editor state. Once the list has focus, the wheel picks items.
  void closedListsIgnoreTheWheelUnlessFocused() {
    Click(1062);  // a second Subsong, so that the Subsong list has somewhere to go
    const std::vector<uint8_t> before = SongFileImage(ctx->session.song);
    // A copy of the editor state, so its snap and pattern length can be compared afterwards.
    const EditorState editorBefore = ctx->session.editor;
    for (int id : {1094, 1095, 1130, 1131, 1143}) {  // snap, pattern length, groove, channels, Subsong
      auto* list = Control<QComboBox>(id);
      const int index = list->currentIndex();
      // One notch down, then two up: any notch that was taken would leave the index changed.
      WheelAt(list, list->rect().center(), -120);
      WheelAt(list, list->rect().center(), 120);
      WheelAt(list, list->rect().center(), 120);
      QCOMPARE(list->currentIndex(), index);
    }
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QCOMPARE(ctx->session.editor.snapValue, editorBefore.snapValue);
    QCOMPARE(ctx->session.editor.newPatternLength, editorBefore.newPatternLength);
    auto* groove = Control<QComboBox>(1130);
    groove->setFocus();
    WheelAt(groove, groove->rect().center(), -120);
    // Focused, one notch down moves groove from index 0 to 1, and the song's groove follows.
    QCOMPARE(groove->currentIndex(), 1);
    QCOMPARE(Sub().groove, 1);  // a focused list takes the wheel as a choice
  }

  // Each notch of 120 scrolls one bar, over the picture, the ruler or the scroll bar alike.
  // Scrolling also resets the song cursor.
  void theWheelScrollsTheLayoutByABarANotch() {
    auto* bar = Control<QScrollBar>(1089);
    ClickAt(Picture(20, 7));
    QCOMPARE(ctx->session.editor.songCursor, (LayoutPoint{20, 7}));
    WheelAt(screen.get(), Picture(100, 100), -120);  // over the picture, toward the user
    QCOMPARE(ctx->session.editor.layoutScroll, 1);
    QCOMPARE(bar->value(), 1);
    QCOMPARE(ctx->session.editor.songCursor, (LayoutPoint{0, 0}));  // as the scroll bar's arrows leave it
    // Two notches (-240) add 2, making 3. The bar's own notch then makes 4.
    WheelAt(screen.get(), Picture(100, -10), -240);         // over the ruler, two notches
    QCOMPARE(ctx->session.editor.layoutScroll, 3);
    WheelAt(bar, bar->rect().center(), -120);
    QCOMPARE(ctx->session.editor.layoutScroll, 4);
    QCOMPARE(bar->value(), 4);
    // Three deltas of 40 add up to one notch back: 4 becomes 3.
    for (int i = 0; i < 3; ++i) WheelAt(bar, bar->rect().center(), 40);  // a fine wheel: a notch in thirds
    QCOMPARE(ctx->session.editor.layoutScroll, 3);
    // Ten notches back would reach -7, but the scroll stops at 0.
    WheelAt(screen.get(), Picture(100, 100), 120 * 10);
    QCOMPARE(ctx->session.editor.layoutScroll, 0);  // ten notches back stop at the first bar
  }

  // New, rename, channel count, switching, solo, mute, enable all and delete of Subsongs through
  // the controls.
  void subsongsThroughTheButtons() {
    Click(1062);
    QCOMPARE(ctx->session.song.SubsongCount(), 2);
    QCOMPARE(ctx->session.song.currentSubsong, 1);
    QCOMPARE(Control<QComboBox>(1143)->currentText(), QStringLiteral("2:Empty"));
    QCOMPARE(ctx->session.engine.channelsInUse, 4);
    // The name entered at the prompt is stored in the fixed-size name and shown in the Subsong
    // list as "2:Chorus".
    TypeText(1105, QStringLiteral("Chorus"));
    QCOMPARE(QString::fromStdString(FixedString(Sub().name)), QStringLiteral("Chorus"));
    QCOMPARE(Control<QComboBox>(1143)->currentText(), QStringLiteral("2:Chorus"));
    auto* channels = Control<QComboBox>(1131);
    emit channels->activated(7);
    QCOMPARE(int(Sub().channelCount), 8);
    QCOMPARE(ctx->session.engine.channelsInUse, 8);
    // Switching back to Subsong 0 puts the engine back to that Subsong's 4 channels.
    emit Control<QComboBox>(1143)->activated(0);
    QCOMPARE(ctx->session.song.currentSubsong, 0);
    QCOMPARE(ctx->session.engine.channelsInUse, 4);
    // Solo mutes every other lane: each of the 16 mute buttons is checked except number 5.
    Click(1107 + 5);  // solo channel 5
    for (int c = 0; c < 16; ++c) QCOMPARE(Control(1067 + c)->isChecked(), c != 5);
    Click(1195);
    for (int c = 0; c < 16; ++c) QVERIFY(!Control(1067 + c)->isChecked());
    Click(1067 + 3);
    QCOMPARE(int(Sub().mute[3]), 1);
    // Yes to the delete question removes Subsong 1. A second delete is refused with a message,
    // because one Subsong must remain.
    prompts->yesNo = {true};
    Click(1103);
    QCOMPARE(ctx->session.song.SubsongCount(), 1);
    QCOMPARE(Asked("question").back()->caption, QStringLiteral("Just Wondering"));
    Click(1103);
    QCOMPARE(Asked("message").back()->text, QStringLiteral("There should always be at least 1 subsong"));
  }

  // Double-clicking pattern 0 asks for no name. Other patterns are renamed through the value
  // prompt, and the arrow keys move the list and the current pattern together.
  void patternListRenamesAndFollowsTheArrowKeys() {
    MakeSoundingSong(ctx->session.engine);
    screen->RefreshControls();
    auto* list = Control<QListWidget>(1085);
    list->setCurrentRow(0);
    prompts->values.push_back(ValueEntry{true, 0, QStringLiteral("Never")});
    emit list->itemDoubleClicked(list->item(0));
    QCOMPARE(QString::fromStdString(ctx->session.song.patternNames[0]), QStringLiteral("Empty"));
    QVERIFY(Asked("value").empty());
    // The unused answer is removed, so it cannot answer the next prompt instead of "Bass line".
    prompts->values.clear();
    list->setCurrentRow(3);
    prompts->values.push_back(ValueEntry{true, 0, QStringLiteral("Bass line")});
    emit list->itemDoubleClicked(list->item(3));
    QCOMPARE(QString::fromStdString(ctx->session.song.patternNames[3]), QStringLiteral("Bass line"));
    QCOMPARE(list->item(3)->text(), QStringLiteral("4:Bass line"));
    // Up from 3 gives 2. Two Downs give 3 and then stay at 3, the last of the 4 patterns.
    Key(vk::kUp);
    QCOMPARE(ctx->session.song.currentPattern, 2);
    QCOMPARE(list->currentRow(), 2);
    Key(vk::kDown);
    Key(vk::kDown);
    QCOMPARE(ctx->session.song.currentPattern, 3);
  }

  // Play, Pause and Stop set the engine's flags. Space while playing stops playback and resets
  // channel 0's instrument.
  void playPauseStopAndTheSpaceKey() {
    MakeSoundingSong(ctx->session.engine);
    Click(1056);
    QVERIFY(ctx->session.engine.playing);
    QVERIFY(ShowsHelp(kHelpPlay));
    Click(1124);
    QVERIFY(ctx->session.engine.paused);
    Click(1057);
    QVERIFY(!ctx->session.engine.playing);
    QVERIFY(!Control(1124)->isChecked());
    Click(1056);
    // Channel 0 is given instrument 0 so that Space's reset shows as -1.
    ctx->session.engine.channels[0].instrument = 0;
    Key(vk::kSpace);
    QVERIFY(!ctx->session.engine.playing);
    QCOMPARE(ctx->session.engine.channels[0].instrument, -1);
    QVERIFY(ShowsHelp(kHelpAllMuted));
  }

  // The end is pushed to bar 200 so playback runs on. The engine is ticked by hand under its lock
  // until bar 9, and the screen's timer must then scroll the view and the bar to 9.
  void theViewFollowsPlaybackOnItsTimer() {
    MakeSoundingSong(ctx->session.engine);
    Sub().endBar = 200;
    Click(1056);
    {
      EngineLock hold(ctx->session.engine.lock);
      while (ctx->session.engine.songBar < 9) EngineTick(ctx->session.engine);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ctx->session.editor.layoutScroll, 9, 1000);
    QCOMPARE(Control<QScrollBar>(1089)->value(), 9);
  }

  // Lane 1's first block is pattern 3. Double-clicking it makes it current, asks for the pattern
  // editor as the next screen and hides this one.
  void doubleClickOpensThePatternEditorOnlyForPatternsAboveZero() {
    MakeSoundingSong(ctx->session.engine);
    QTest::mouseDClick(screen->windowHandle(), Qt::LeftButton, {}, Picture(20, 16 + 7));  // pattern 3
    QCOMPARE(ctx->shell.nextScreen, int(kPatternEditor));
    QCOMPARE(ctx->session.song.currentPattern, 3);
    QVERIFY(!screen->isVisible());
    ctx->ReleaseEngineLock();
  }

  // Lane 5 holds no entry, so the double-click finds pattern 0. nextScreen is preset so that any
  // change to it would show.
  void doubleClickOnPatternZeroStays() {
    ctx->shell.nextScreen = kSongEditor;
    QTest::mouseDClick(screen->windowHandle(), Qt::LeftButton, {}, Picture(20, 5 * 16 + 7));
    QCOMPARE(ctx->session.editor.selectedPattern, 0);
    QCOMPARE(ctx->shell.nextScreen, int(kSongEditor));
    QVERIFY(screen->isVisible());
  }

  // A click 40 pixels along the ruler sets the start to bar 1, row 0, and the start field shows
  // it.
  void rulerClickThroughTheWindowSetsTheStart() {
    ClickAt(Picture(40, -10));
    QCOMPARE(Sub().startBar, 1);
    QCOMPARE(Sub().startRow, 0);
    QCOMPARE(Shown(1083), QStringLiteral("1"));
    QVERIFY(ShowsHelp(kHelpRulerStart));
  }

  // Saves the song, loads it through the Load button, changes tempo and name, saves again, clears
  // everything, then loads the second file. The later load must bring back those changes and reset
  // the view.
  void loadEditSaveLoadRoundTrip() {
    MakeSoundingSong(ctx->session.engine);
    const QString first = TempPath("first.sms");
    QCOMPARE(SaveSong(ctx->session.song, first.toStdString()), kSongSaved);

    prompts->yesNo = {true};
    prompts->files = {first};
    Click(1063);
    QVERIFY(ShowsHelp(kHelpSongLoaded));
    QCOMPARE(ctx->session.song.PatternCount(), 4);
    QCOMPARE(ctx->session.song.currentPattern, 1);
    // The open prompt gets its file filter as one pipe-separated string.
    QCOMPARE(Asked("open").back()->text,
             QStringLiteral("Sonimox Song (*.sms)|*.sms|Zipped Sonimox Song (*.zip)|*.zip|All Files (*.*)|*.*||"));
    QCOMPARE(Control<QListWidget>(1085)->count(), 4);

    Type(1127, 140);
    TypeText(1105, QStringLiteral("Verse"));
    const QString second = TempPath("second.sms");
    prompts->files = {second};
    Click(1104);
    QVERIFY(ShowsHelp(kHelpSongSaved));
    QCOMPARE(Asked("save").back()->text, QStringLiteral("Sonimox Song (*.sms)|*.sms|All Files (*.*)|*.*||"));

    prompts->yesNo = {true};
    Click(1144);  // Clear All
    // After Clear All the song has 2 patterns and the default tempo of 120.
    QCOMPARE(ctx->session.song.PatternCount(), 2);
    QCOMPARE(Sub().bpm, 120);

    // A scroll of 50 set before loading, so the load's reset to 0 shows.
    ctx->session.editor.layoutScroll = 50;
    prompts->yesNo = {true};
    prompts->files = {second};
    Click(1063);
    QCOMPARE(Sub().bpm, 140);
    QCOMPARE(QString::fromStdString(FixedString(Sub().name)), QStringLiteral("Verse"));
    QCOMPARE(Sub().layout[1][0], (LayoutEntry{3, 32}));
    QCOMPARE(ctx->session.editor.layoutScroll, 0);
    QCOMPARE(Control<QScrollBar>(1089)->value(), 0);
    QCOMPARE(Shown(1127), QStringLiteral("140"));
  }

  // Answering No asks for no file at all. A cancelled file prompt or a file that cannot be read
  // leaves the song, its undo history, the view and the tempo field as they were.
  void loadAnsweredNoCancelledOrFailedKeepsTheSong() {
    MakeSoundingSong(ctx->session.engine);
    Type(1127, 140);  // an undoable step
    const std::vector<uint8_t> before = SongFileImage(ctx->session.song);
    prompts->yesNo = {false};
    Click(1063);
    QVERIFY(Asked("open").empty());  // No: nothing happens
    prompts->yesNo = {true};
    // Only the question is answered; the empty file queue stands for Cancel.
    Click(1063);  // Cancel in the file dialog: the song stays, and the help bar says so
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QVERIFY(Asked("message").empty());
    QCOMPARE(HelpShown(), std::string("Nothing was loaded: the current song is kept as it was."));
    QVERIFY(ctx->session.door.history.CanUndo());
    prompts->yesNo = {true};
    prompts->files = {TempPath("missing.sms")};
    // A scroll of 20, which the failed load must not reset.
    ctx->session.editor.layoutScroll = 20;
    Click(1063);
    QCOMPARE(Asked("message").back()->text,
             QStringLiteral("Couldn't load song.\nCheck if the filename or filelocation is valid"));
    QCOMPARE(Asked("message").back()->caption, QStringLiteral("Bummer"));
    QCOMPARE(SongFileImage(ctx->session.song), before);
    QCOMPARE(ctx->session.editor.layoutScroll, 20);  // the view stays where it was
    QCOMPARE(Shown(1127), QStringLiteral("140"));
  }

  // A song stored under a folder inside a zip archive, whose name has an upper-case extension,
  // loads like a plain song file.
  void zippedSongLoads() {
    MakeSoundingSong(ctx->session.engine);
    Sub().bpm = 133;
    const std::vector<uint8_t> image = SongFileImage(ctx->session.song);
    const QString archive = TempPath("Song.ZIP");
    int error = 0;
    zip_t* z = zip_open(archive.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(z);
    // libzip does not copy this buffer, and freep 0 means it will not free it either. `image`
    // stays alive until zip_close writes the archive.
    zip_source_t* source = zip_source_buffer(z, image.data(), image.size(), 0);
    QVERIFY(zip_file_add(z, "inside/tune.sms", source, ZIP_FL_OVERWRITE) >= 0);
    QCOMPARE(zip_close(z), 0);

    Sub().bpm = 90;
    // Two Yes answers for two Load clicks. The first file answer is an empty string, a cancelled
    // choice.
    prompts->yesNo = {true, true};
    prompts->files = {QString()};
    Click(1063);  // cancelled: the song stays
    QCOMPARE(Sub().bpm, 90);
    prompts->files = {archive};
    Click(1063);
    QCOMPARE(Sub().bpm, 133);
    QCOMPARE(ctx->session.song.PatternCount(), 4);
    QVERIFY(ShowsHelp(kHelpSongLoaded));
  }

  // Importing TinyModule gives a Subsong named "Tiny" whose lane 3 plays pattern 1 and whose view
  // starts at 0. A text file is refused with a message, and the imported song stays.
  void importConvertsAModuleAndABadFileKeepsTheSong() {
    const QString module = TempPath("tiny.dmu");
    {
      const std::vector<uint8_t> bytes = TinyModule();
      std::ofstream(module.toStdString(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ctx->session.editor.layoutScroll = 20;
    prompts->yesNo = {true};
    prompts->files = {module};
    Click(1241);
    QCOMPARE(QString::fromStdString(FixedString(Sub().name)), QStringLiteral("Tiny"));
    // The module's step puts track 0 on all four channels, so even lane 3 gets pattern 1.
    QCOMPARE(Sub().layout[3][0].pattern, 1);
    QCOMPARE(ctx->session.editor.layoutScroll, 0);
    QCOMPARE(Control<QComboBox>(1143)->currentText(), QStringLiteral("1:Tiny"));
    QCOMPARE(Asked("question").back()->caption, QStringLiteral("Oh oh..."));
    QCOMPARE(Asked("open").back()->text, QStringLiteral("Mugician Song (*.dmu)|*.dmu|All Files (*.*)|*.*||"));

    const QString bad = TempPath("bad.dmu");
    // Plain text, so the import cannot read it as a module.
    std::ofstream(bad.toStdString()) << "not a module at all, not at all";
    prompts->yesNo = {true};
    prompts->files = {bad};
    Click(1241);
    QCOMPARE(Asked("message").back()->text, QStringLiteral("The file is not a valid Digital Mugician File"));
    QCOMPARE(QString::fromStdString(FixedString(Sub().name)), QStringLiteral("Tiny"));
    QCOMPARE(HelpShown(), std::string("Nothing was imported: the current song is kept as it was."));
  }

  // No to the Clear All question keeps the patterns and keeps the song playing.
  void clearAllAnsweredNoChangesNothing() {
    MakeSoundingSong(ctx->session.engine);
    Click(1056);
    prompts->yesNo = {false};
    Click(1144);
    QCOMPARE(ctx->session.song.PatternCount(), 4);
    QVERIFY(ctx->session.engine.playing);
    QCOMPARE(Asked("question").back()->text,
             QStringLiteral("If you continue you'll lose all Songdata, Patterndata and Instrumentdata\nAre you sure you "
                            "want to continue?"));
  }

  // Two seconds, each second 176400 bytes (44100 frames of 4 bytes). The file is 44 + 352800
  // bytes; the RIFF size is that minus 8, which is 352800 + 36, and the data size is 352800.
  void renderToDiskWritesTheWholeFile() {
    MakeSoundingSong(ctx->session.engine);
    Type(1202, 2);
    const QString wav = TempPath("out");
    // The save prompt answers with the extension already on the name.
    prompts->files = {wav + ".wav"};
    Click(1125);
    QCOMPARE(Asked("save").back()->text, QStringLiteral("Wav file (*.wav)|*.wav||"));
    const std::vector<uint8_t> bytes = ReadBytes(wav + ".wav");
    QCOMPARE(bytes.size(), size_t(44 + 2 * 176400));
    QCOMPARE(std::memcmp(bytes.data(), "RIFF", 4), 0);
    QCOMPARE(U32(bytes, 4), uint32_t(2 * 176400 + 36));
    QCOMPARE(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    QCOMPARE(U32(bytes, 24), uint32_t(44100));
    QCOMPARE(U32(bytes, 40), uint32_t(2 * 176400));
    QVERIFY(!ctx->session.engine.playing);
    // After the render the engine is stopped and set back to the Subsong's start bar.
    QCOMPARE(ctx->session.engine.songBar, Sub().startBar);
    bool sound = false;
    // At least one data byte must be nonzero, so the file holds sound.
    for (size_t i = 44; i < bytes.size() && !sound; ++i) sound = bytes[i] != 0;
    QVERIFY(sound);
  }

  void renderKeepsTheRunningTickCountdown() {
    // The output's tick countdown is running at 1000 frames: the render's first tick comes there,
    // and from that tick on the file equals the command-line render's frames from frame 2200 on.
    std::vector<uint8_t> live, reference;
    RenderLiveAndByCli(
        TempPath("tune.sms"), [this] { Type(1202, 2); }, {"--seconds", "2"}, live, reference);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(reference.size(), live.size());
    // With 4 bytes per frame, the live file's first tick starts at byte 44 + 4000 = 4044 and the
    // command line's at byte 44 + 8800 = 8844.
    const size_t liveTick = 44 + 1000 * 4, cliTick = 44 + 2200 * 4;
    // The live file's first tick comes 1200 frames earlier, so it runs 1200 frames further.
    const qsizetype n = qsizetype(reference.size() - cliTick);
    // From those offsets the bytes are equal for the whole rest of the reference file.
    QVERIFY(std::equal(reference.begin() + qsizetype(cliTick), reference.end(), live.begin() + qsizetype(liveTick)));
    // Both files have the same size, so the live file has 4800 bytes, 1200 frames, more after its
    // first tick.
    QCOMPARE(qsizetype(live.size() - liveTick) - n, qsizetype(1200 * 4));
    // The compared part has sound in it, so the equality is not just two runs of silence.
    QVERIFY(std::any_of(reference.begin() + qsizetype(cliTick), reference.end(), [](uint8_t b) { return b != 0; }));
  }

  void renderUntilTheSongEndsMatchesTheCommandLine() {
    // The command-line render starts as the tracker does right after loading: the tick running
    // when audio started ends at frame 2200. Here the output's countdown stands at 1000, so the
    // tracker's file starts its song 1200 frames earlier; both end with the song's end position
    // and the same echo tail, so the tracker's file is the command line's less those frames.
    QCOMPARE(Control<QCheckBox>(1255)->text(), QStringLiteral("Until the song ends"));
    // The "until the song ends" box disables the seconds field.
    QCOMPARE(Control<QCheckBox>(1256)->text(), QStringLiteral("One file per channel"));
    std::vector<uint8_t> live, reference;
    RenderLiveAndByCli(
        TempPath("whole.sms"),
        [this] {
          Click(1255);
          QVERIFY(ctx->session.editor.renderUntilEnd);
          QVERIFY(!Control(1202)->isEnabled());
        },
        {}, live, reference);
    if (QTest::currentTestFailed()) return;
    // 3 * 64 * 8 * 689 = 1058304 frames.
    const size_t songFrames = 3 * 64 * 8 * 689;                            // three bars at 120 bpm
    // The reference holds its 2200 frames before the first tick, the song and more than one second
    // (44100 frames) of tail.
    QVERIFY(reference.size() > 44 + (2200 + songFrames) * 4 + 44100 * 4);  // the echo's tail follows
    // The live file is shorter by exactly the 1200 frames it started early, 4800 bytes.
    QCOMPARE(live.size(), reference.size() - 1200 * 4);
    // The header's data size matches what was written.
    QCOMPARE(U32(live, 40), uint32_t(live.size() - 44));
    QVERIFY(std::equal(reference.begin() + qsizetype(44 + 2200 * 4), reference.end(),
                       live.begin() + qsizetype(44 + 1000 * 4)));

    // One file per channel: the mix and, in a folder beside it, the two channels that play, each to
    // the song's end.
    Click(1256);
    const QString mix = TempPath("parts.wav");
    prompts->files = {mix};
    Click(1125);
    QVERIFY(ReadBytes(mix).size() > 44 + songFrames * 4);
    const QDir stems(TempPath("parts-stems"));
    QCOMPARE(stems.entryList(QDir::Files), (QStringList{"01-Empty.wav", "02-Empty.wav"}));
    for (const QString& stem : stems.entryList(QDir::Files))
      QVERIFY(ReadBytes(stems.filePath(stem)).size() > 44 + songFrames * 4);
    QVERIFY(Asked("message").empty());
  }

  // A render of 3600 seconds that only a cancel can end within the minute. The file already at the
  // path must keep its three bytes "old".
  void renderCancelledLeavesTheOldFile() {
    MakeSoundingSong(ctx->session.engine);
    const QString wav = TempPath("keep.wav");
    std::ofstream(wav.toStdString()) << "old";
    Type(1202, 3600);
    // A zero-time single shot runs only once the render processes events, and it cancels the
    // progress dialog it finds then.
    QTimer::singleShot(0, this, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QProgressDialog*>(w)) box->cancel();
    });
    prompts->files = {wav};
    QElapsedTimer clock;
    clock.start();
    Click(1125);
    // The render must stop well before its length would take.
    QVERIFY(clock.elapsed() < 60000);
    QCOMPARE(ReadBytes(wav).size(), size_t(3));
    QVERIFY(!ctx->session.engine.playing);
    QCOMPARE(ctx->session.engine.song.currentSubsong, 0);
  }

  // Keys typed on the screen while the render runs must not delete the selected block, insert,
  // change pattern or toggle playback.
  void keysTypedWhileRenderingAreNotTheScreens() {
    // The render handles events while it runs, also before its wait box has come up.
    MakeSoundingSong(ctx->session.engine);
    TypeOnWindow();
    ClickAt(Picture(20, 7));  // lane 0's first block: Delete would remove it
    QCOMPARE(ctx->session.editor.selectedEntry, (LayoutEntryRef{0, 0}));
    const std::vector<uint8_t> before = SongFileImage(ctx->session.song);
    const int pattern = ctx->session.song.currentPattern;
    Type(1202, 3600);
    bool duringRender = false;
    // The keys are sent only once the progress dialog exists. duringRender records that it did
    // exist, so the check below means something.
    QTimer::singleShot(0, this, [this, &duringRender] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QProgressDialog*>(w)) {
          duringRender = true;
          for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Down, Qt::Key_Space})
            QTest::keyClick(screen->windowHandle(), key);
          box->cancel();
        }
    });
    prompts->files = {TempPath("wait.wav")};
    Click(1125);
    QVERIFY(duringRender);
    QVERIFY(SongFileImage(ctx->session.song) == before);
    QCOMPARE(ctx->session.song.currentPattern, pattern);
  }

  // A path in folders that don't exist makes the render report a message naming the file and the
  // system's reason.
  void renderToAPlaceThatCannotBeWritten() {
    prompts->files = {TempPath("no/such/dir/out.wav")};
    Click(1125);
    // The message names the file and the reason.
    QCOMPARE(Asked("message").back()->text,
             QStringLiteral("Couldn't save sample.\nCheck if the filename or filelocation is valid\n\n") +
                 TempPath("no/such/dir/out.wav") + QStringLiteral("\nNo such file or directory"));
  }

  // Every control id must show exactly the tooltip its table row gives, every id in the table must
  // exist, and controls outside the table show none.
  void everyToolTipIsTheOneOfItsControl() {
    // The tooltip texts by control, as the song editor's table gives them ({first, last} runs).
    struct Tip {
      std::vector<std::pair<int, int>> ids;
      const char* text;
    };
    const Tip table[] = {
        {{{1056, 1056}}, "Start playback of the song"},
        {{{1057, 1057}}, "Stop the playback of the song"},
        // The common buttons; the screen's own "SONG-EDIT" (1064) has none.
        {{{1061, 1061}}, "Switch to the pattern editor"},
        {{{1060, 1060}}, "Switch to the instrument editor"},
        {{{1065, 1065}}, "Switch to the sample editor"},
        {{{1066, 1066}}, "Switch to the MIDI module"},
        {{{1126, 1126}}, "Read additional program information"},
        {{{1153, 1153}}, "Change the settings of this program"},
        {{{1062, 1062}}, "Add a new subsong to the collection of subsongs"},
        {{{1063, 1063}}, "Load a Sonimox song"},
        {{{1067, 1082}}, "Mute the playback of this channel"},
        {{{1083, 1084}, {1087, 1088}, {1135, 1136}},
         "This is the location in the song where the playback will begin"},
        {{{1085, 1085}},
         "Select the current pattern which you can insert into the song (Doubleclick is rename)"},
        {{{1086, 1086}, {1127, 1127}, {1134, 1134}},
         "Set the playback speed of the song in Beats Per Minute(BPM) (10-300)"},
        {{{1090, 1090}, {1096, 1098}, {1137, 1138}},
         "This is the location in the song where the playback will continue when it has reached the end"},
        {{{1091, 1091}}, "Insert the selected pattern from the patternlist into the song at the songcursor"},
        {{{1092, 1092}}, "Remove the selected pattern from the song"},
        {{{1093, 1093}}, "Trim the selected pattern at the location of the songcursor"},
        {{{1094, 1094}},
         "Set the degree of which the songcursor should be 'snapped' to a neighbouring value"},
        {{{1095, 1095}}, "Change the default pattern length when inserting patterns into the song"},
        {{{1099, 1102}, {1139, 1140}},
         "This is the location in the song where the playback will end (or start looping)"},
        {{{1103, 1103}}, "Delete the currently selected subsong"},
        {{{1104, 1104}}, "Save your song and all instruments/patterns/subsongs"},
        {{{1105, 1105}}, "Rename the current subsong into something else"},
        {{{1106, 1106}, {1123, 1123}, {1128, 1129}, {1132, 1133}, {1141, 1142}, {1148, 1152}, {1154, 1188}},
         "Set the amount of echo used on this channel (0-255)"},
        {{{1107, 1122}}, "Play nothing but this channel"},
        {{{1124, 1124}}, "Pause or continue the playback of the song"},
        {{{1125, 1125}}, "Output the song into a .Wav file"},
        {{{1130, 1130}}, "Change the groove (subtile rhythm changes) of the song"},
        {{{1131, 1131}}, "Set the amount of used channels in the song"},
        {{{1143, 1143}}, "Select one of the subsongs of which this complete 'song' can exist"},
        {{{1144, 1144}}, "Re-initialize everything including instruments/patterns/subsongs"},
        {{{1145, 1145}}, "Specify wether the song should loop when it reaches the end"},
        {{{1147, 1147}}, "This meter shows a fair indication of the processortime used for sound generation"},
        {{{1189, 1191}},
         "The amount of actual samples played before it is echoed (44100 samples is 1 second) (2000-60000)"},
        {{{1192, 1194}}, "Set the amplification of volume output of the song (20-999)"},
        {{{1195, 1195}}, "Enable all channels"},
        {{{1202, 1204}}, "The nr of seconds the .Wav file will contain"},
        {{{1241, 1241}}, "Import and convert a Mugician (Amiga format) module"},
        {{{1255, 1255}}, "Render until the song reaches its end (or loops) and its echo has died away"},
        {{{1256, 1256}}, "Also write each channel that plays, alone, into a folder beside the file"},
    };
    // Expands each {first, last} run into single ids. An id listed twice fails the emplace and the
    // test.
    std::map<int, QString> expected;
    for (const Tip& tip : table)
      for (const auto& [first, last] : tip.ids)
        for (int id = first; id <= last; ++id)
          QVERIFY2(expected.emplace(id, QString::fromLatin1(tip.text)).second,
                   qPrintable(QString::number(id)));
    std::set<int> found;
    // Scans all child widgets named "id" plus a number. Widgets named any other way are skipped.
    for (QWidget* w : screen->findChildren<QWidget*>()) {
      const QString name = w->objectName();
      if (!name.startsWith(QLatin1String("id"))) continue;
      bool number = false;
      const int id = name.mid(2).toInt(&number);
      if (!number) continue;
      found.insert(id);
      const auto it = expected.find(id);
      // Every control shows its text from the table, and a control not in the table shows none.
      QVERIFY2(w->toolTip() == (it == expected.end() ? QString() : it->second),
               qPrintable(name + ": " + w->toolTip()));
    }
    // Each id in the table was found among the widgets.
    for (const auto& [id, text] : expected)
      QVERIFY2(found.count(id), qPrintable(QString::number(id)));  // no row for a missing control
    // These ids have no tooltip but must still exist as controls.
    QVERIFY(found.count(1064) && found.count(1146) && found.count(1089) &&
            found.count(12));  // controls without a tooltip are there too
  }

  // The cache key of a QImage changes whenever the image is rebuilt. While the playing bar stays
  // in view, repaints and the timer may rebuild only the ruler image; once the bar leaves the
  // view, the layout image is rebuilt as well.
  void whilePlayingOnlyTheRulerIsRedrawnUntilThePlayingBarLeavesTheView() {
    MakeSoundingSong(ctx->session.engine);
    Sub().endBar = 200;
    Press(1056);
    SongLayoutView& view = *screen->layoutView();
    const qint64 layout = view.layoutImage().cacheKey();
    const qint64 ruler = view.rulerImage().cacheKey();
    for (int i = 0; i < 5; ++i) {
      // Five repaints, with waits of 60 ms for the timer to run.
      screen->repaint();
      QTest::qWait(60);
    }
    QVERIFY(ctx->session.engine.songBar < 6);                 // still in the bars on view
    QCOMPARE(view.layoutImage().cacheKey(), layout);  // neither paints nor the timer rebuilt it
    QVERIFY(view.rulerImage().cacheKey() != ruler);   // the playing position moved on the ruler
    {
      // Ticks by hand under the lock until bar 7, so the view must scroll there and rebuild the
      // layout.
      EngineLock hold(ctx->session.engine.lock);
      while (ctx->session.engine.songBar < 7) EngineTick(ctx->session.engine);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ctx->session.editor.layoutScroll, 7, 1000);
    QVERIFY(view.layoutImage().cacheKey() != layout);
  }

  // Checks that help messages agree with the controls: Break shortens rather than splits, the snap
  // values named exist in the list, mute stops notes and commands, and solo names the button that
  // clears it.
  void helpMessagesSayWhatTheControlsDo() {
    MakeSoundingSong(ctx->session.engine);
    // Joins all lines of a help message with spaces, so phrases that wrap across lines can still
    // be found.
    auto message = [](int index) {
      QString text;
      for (int line = 0; line < HelpMessageLines(index); ++line)
        text += QString::fromStdString(HelpMessageLine(index, line)) + ' ';
      return text;
    };
    // The snap values it names are those the list offers.
    Click(1093);  // Break without a selection
    QVERIFY(ShowsHelp(kHelpBreakNoSelection));
    QVERIFY(!message(kHelpBreakNoSelection).contains(QStringLiteral("in two")));  // it shortens the entry
    QVERIFY(message(kHelpBreakNoSelection).contains(QStringLiteral("shortens")));
    auto* snap = Control<QComboBox>(1094);
    emit snap->activated(0);
    QVERIFY(ShowsHelp(kHelpSnap));
    QStringList offered;
    for (int i = 0; i < snap->count(); ++i) offered << snap->itemText(i);
    // Each "value of N" found in the snap message must be an item of the snap list, and exactly
    // two are named.
    const QRegularExpression value(QStringLiteral("value of (\\d+)"));
    int named = 0;
    for (auto it = value.globalMatch(message(kHelpSnap)); it.hasNext(); ++named)
      QVERIFY2(offered.contains(it.next().captured(1)), qPrintable(message(kHelpSnap)));
    QCOMPARE(named, 2);
    // Muted channels run no notes and no commands; "R" is what unmutes after a solo.
    Click(1067);
    QVERIFY(ShowsHelp(kHelpMute));
    QVERIFY(!message(kHelpMute).contains(QStringLiteral("still run")));
    QVERIFY(message(kHelpMute).contains(QStringLiteral("no new notes or commands")));
    Click(1107 + 2);
    QVERIFY(ShowsHelp(kHelpSolo));
    // The solo help must name the enable-all button by its current caption.
    QVERIFY(message(kHelpSolo).contains(QStringLiteral("the ") + Shown(1195) + QStringLiteral(" button")));
  }

  // After a mouse press on Pause or Songloop, focus goes back to the key catcher. Space then stops
  // playback instead of pressing the last button again, so it does not toggle the loop box.
  void afterPauseAndSongloopTheNextSpaceStopsAndTogglesNothing() {
    MakeSoundingSong(ctx->session.engine);
    TypeOnWindow();
    Press(1056);
    Press(1124);  // "Pause" with the mouse
    QVERIFY(ctx->session.engine.paused);
    QCOMPARE(screen->focusWidget(), static_cast<QWidget*>(screen->keyCatcher()));
    KeyOnWindow(Qt::Key_Space);
    QVERIFY(!ctx->session.engine.playing);
    QVERIFY(!ctx->session.engine.paused);
    QVERIFY(!Control(1124)->isChecked());
    Press(1145);  // "Songloop"
    QCOMPARE(int(Sub().songLoop), 1);
    QCOMPARE(screen->focusWidget(), static_cast<QWidget*>(screen->keyCatcher()));
    KeyOnWindow(Qt::Key_Space);
    QCOMPARE(int(Sub().songLoop), 1);
    QVERIFY(Control(1145)->isChecked());
  }

  void oneArrowKeyInThePatternListMovesOnePattern() {
    MakeSoundingSong(ctx->session.engine);
    screen->RefreshControls();
    TypeOnWindow();
    auto* list = Control<QListWidget>(1085);
    // A real click on row 1 inside the list's viewport selects pattern 1 and leaves the focus in
    // the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(ctx->session.song.currentPattern, 1);
    QCOMPARE(screen->focusWidget(), static_cast<QWidget*>(list));  // the focus stays in the list
    KeyOnWindow(Qt::Key_Down);
    QCOMPARE(ctx->session.song.currentPattern, 2);
    QCOMPARE(list->currentRow(), 2);
    KeyOnWindow(Qt::Key_Up);
    // Up from 2 twice gives 0.
    KeyOnWindow(Qt::Key_Up);
    QCOMPARE(ctx->session.song.currentPattern, 0);
    // With the focus on the screen, the keys move the list's selection the same way.
    screen->FocusKeyCatcher();
    KeyOnWindow(Qt::Key_Down);
    QCOMPARE(ctx->session.song.currentPattern, 1);
    QCOMPARE(list->currentRow(), 1);
  }

  void screenshotWithASongLoaded() {
    MakeSoundingSong(ctx->session.engine);
    Song& song = ctx->session.song;
    const char* names[] = {"Empty", "Intro", "Bassline", "Drums A", "Drums B", "Lead", "Chords", "Break"};
    {
      EngineLock hold(ctx->session.engine.lock);
      // Grows the song to 8 patterns and names patterns 1 to 7.
      while (song.PatternCount() < 8) {
        song.patterns.resize(song.patterns.size() + kPatternRows);
        song.patternNames.push_back("");
      }
      for (int p = 1; p < 8; ++p) song.patternNames[size_t(p)] = names[p];
      for (int c = 0; c < 6; ++c)
        for (int k = 0; k < 12; ++k) Sub().layout[size_t(c)][size_t(k)] = LayoutEntry{int16_t(1 + (c + k) % 7), int16_t(k % 3 == 2 ? 32 : 64)};
      // Lane 6 starts with an empty block of 32 rows before pattern 5.
      Sub().layout[6][0] = LayoutEntry{0, 32};
      Sub().layout[6][1] = LayoutEntry{5, 64};
      Sub().channelCount = 6;
      Sub().startBar = 1;
      Sub().loopBar = 2;
      Sub().loopRow = 16;
      Sub().endBar = 5;
      Sub().endRow = 32;
      Sub().bpm = 132;
      SetFixedString(Sub().name, "Main theme");
    }
    screen->RefreshControls();
    Click(1056);
    {
      EngineLock hold(ctx->session.engine.lock);
      while (ctx->session.engine.songBar < 3 || ctx->session.engine.songRow < 20) EngineTick(ctx->session.engine);
      SetPause(ctx->session.engine, true);
    }
    // Clicks in lane 2 and redraws the ruler, so the grab shows both the selection and the playing
    // position.
    ClickAt(Picture(140, 2 * 16 + 7));
    screen->layoutView()->RedrawRuler();
    const QImage shot = screen->grab().toImage();
    QVERIFY(!shot.isNull());
    // The picture is saved only when SONIMOX_SCREENSHOT_DIR is set. Otherwise the test only checks
    // that grabbing worked.
    if (const QByteArray out = qgetenv("SONIMOX_SCREENSHOT_DIR"); !out.isEmpty())
      QVERIFY(shot.save(QString::fromLocal8Bit(out) + "/song_editor.png"));
  }
};

// QTEST_MAIN creates the application and runs every private slot as a test, with init and cleanup
// around each one.
QTEST_MAIN(SongEditorTest)
#include "song_editor_test.moc"
