// The keyboard path: virtual-key codes, note keys by position, the application filter, the
// KeyCatcher, live notes.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "engine/engine_door.h"
#include "ui/app_context.h"
#include "ui/editor_screen.h"
#include "ui/key_catcher.h"
#include "ui/keyboard.h"
#include "ui/scripted_prompts.h"
#include "ui/value_entry_popup.h"

using namespace sonimox;

namespace {

// A screen that keeps the keys it receives.
class RecordingScreen : public EditorScreen {
 public:
  using EditorScreen::EditorScreen;
  std::vector<KeyStroke> keys;
  void KeyMessage(const KeyStroke& key) override { keys.push_back(key); }
};

// A screen whose keys play notes, as the instrument and sample editors' do.
class NoteScreen : public EditorScreen {
 public:
  explicit NoteScreen(AppContext& ctx) : EditorScreen(ctx, kInstrumentEditor) {}
  void KeyMessage(const KeyStroke& key) override { PlayKeys(key); }
};

// X11 key code (evdev + 8) of a key position on a US keyboard.
constexpr quint32 kPosQ = 16 + 8, kPosA = 30 + 8, kPosZ = 44 + 8, kPosW = 17 + 8, kPosComma = 51 + 8,
                  kPosBackslash = 43 + 8;

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT
 private slots:
  void noteKeysAreTwoPianoOctaves() {
    // 0xDC is the key of 0xDF: right of the close bracket, backslash on a US keyboard.
    const std::pair<int, int> notes[] = {
        {'Z', 0},   {'S', 1},  {'X', 2},   {'D', 3},   {'C', 4},   {'V', 5},   {'G', 6},   {'B', 7},
        {'H', 8},   {'N', 9},  {'J', 10},  {'M', 11},  {0xBC, 12}, {'L', 13},  {0xBE, 14}, {0xBA, 15},
        {0xBF, 16}, {'Q', 12}, {'2', 13},  {'W', 14},  {'3', 15},  {'E', 16},  {'R', 17},  {'5', 18},
        {'T', 19},  {'6', 20}, {'Y', 21},  {'7', 22},  {'U', 23},  {'I', 24},  {'9', 25},  {'O', 26},
        {'0', 27},  {'P', 28}, {0xDB, 29}, {0xBB, 30}, {0xDD, 31}, {0xDF, 33}, {0xDC, 33}};
    int withNote = 0;
    for (int code = -1; code <= 256; ++code) {
      int expected = kNoNote;
      for (const auto& [key, offset] : notes)
        if (key == code) expected = offset;
      QCOMPARE(NoteKeyOffset(code), expected);
      if (expected != kNoNote) ++withNote;
    }
    QCOMPARE(withNote, 39);
  }

  void qtKeysBecomeVirtualKeyCodes() {
    const std::pair<int, int> codes[] = {
        {Qt::Key_A, 0x41},      {Qt::Key_Z, 0x5A},        {Qt::Key_0, 0x30},      {Qt::Key_9, 0x39},
        {Qt::Key_F1, 0x70},     {Qt::Key_F8, 0x77},       {Qt::Key_Space, 0x20},  {Qt::Key_Left, 0x25},
        {Qt::Key_Up, 0x26},     {Qt::Key_Right, 0x27},    {Qt::Key_Down, 0x28},   {Qt::Key_Delete, 0x2E},
        {Qt::Key_Insert, 0x2D}, {Qt::Key_Return, 0x0D},   {Qt::Key_Escape, 0x1B}, {Qt::Key_Tab, 0x09},
        {Qt::Key_Comma, 0xBC},  {Qt::Key_Period, 0xBE},   {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Slash, 0xBF},
        {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Equal, 0xBB}, {Qt::Key_BracketRight, 0xDD},
        {Qt::Key_Less, 0xBC},   {Qt::Key_At, '2'},        {Qt::Key_PageUp, 0x21}, {Qt::Key_unknown, 0}};
    for (const auto& [key, code] : codes) QCOMPARE(VirtualKeyFromQtKey(key), code);
    // The keypad has codes of its own.
    QKeyEvent keypad5(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier);
    QCOMPARE(StrokeFromEvent(keypad5, false).vk, 0x65);
  }

  void noteKeysFollowThePhysicalPosition() {
    // AZERTY: the key labelled A sits where a US keyboard has Q; QWERTZ: Y sits where Z is.
    QKeyEvent azertyA(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, kPosQ, 0, 0, QStringLiteral("a"));
    KeyStroke s = StrokeFromEvent(azertyA, true);
    QCOMPARE(s.vk, int('A'));
    QCOMPARE(s.positionVk, int('Q'));
    QCOMPARE(NoteKeyOffset(s.positionVk), 12);
    QKeyEvent qwertzY(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, kPosZ, 0, 0, QStringLiteral("y"));
    QCOMPARE(NoteKeyOffset(StrokeFromEvent(qwertzY, true).positionVk), 0);
    QKeyEvent azertyZ(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, kPosW, 0, 0, QStringLiteral("z"));
    QCOMPARE(NoteKeyOffset(StrokeFromEvent(azertyZ, true).positionVk), 14);
    QKeyEvent azertyQ(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, kPosA, 0, 0, QStringLiteral("q"));
    QCOMPARE(NoteKeyOffset(StrokeFromEvent(azertyQ, true).positionVk), kNoNote);
    QKeyEvent azertySemicolon(QEvent::KeyPress, Qt::Key_Semicolon, Qt::NoModifier, kPosComma, 0, 0);
    QCOMPARE(StrokeFromEvent(azertySemicolon, true).positionVk, 0xBC);
    // Without positions (or an unknown code) the key's meaning is used.
    QCOMPARE(StrokeFromEvent(azertyA, false).positionVk, int('A'));
    QKeyEvent noScan(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
    QCOMPARE(StrokeFromEvent(noScan, true).positionVk, int('M'));
    // The A above the upper octave's G: the key right of the close bracket, backslash on a US
    // keyboard, the number sign left of Enter on a German one.
    QKeyEvent usBackslash(QEvent::KeyPress, Qt::Key_Backslash, Qt::NoModifier, kPosBackslash, 0, 0,
                          QStringLiteral("\\"));
    QCOMPARE(NoteKeyOffset(StrokeFromEvent(usBackslash, true).positionVk), 33);
    QKeyEvent germanNumberSign(QEvent::KeyPress, Qt::Key_NumberSign, Qt::NoModifier, kPosBackslash, 0, 0,
                               QStringLiteral("#"));
    QCOMPARE(NoteKeyOffset(StrokeFromEvent(germanNumberSign, true).positionVk), 33);
    QCOMPARE(NoteKeyOffset(StrokeFromEvent(usBackslash, false).positionVk), 33);
  }

  void polyphonicNotesGoRoundRobin() {
    Session s;
    NewSong(s.engine);
    SetChannelsInUse(s.engine, 4);
    KeyStroke z{'Z', 'Z', false};
    const int instrument = s.song.currentInstrument + 1;
    std::vector<int> channels;
    for (int i = 0; i < 5; ++i) channels.push_back(PlayKeyNote(s, true, instrument, z).channel);
    QCOMPARE(channels, (std::vector<int>{1, 2, 3, 0, 1}));
    for (int c = 0; c < 4; ++c) {  // each played the current instrument at the base note
      QCOMPARE(s.engine.channels[c].instrument, s.song.currentInstrument);
      QCOMPARE(s.engine.channels[c].note, 84);
    }
    QCOMPARE(s.engine.channels[4].instrument, -1);
    // A key without a note advances the counter too.
    const KeyNote k = PlayKeyNote(s, true, instrument, KeyStroke{'K', 'K', false});
    QCOMPARE(k.note, kNoNote);
    QCOMPARE(k.channel, 2);
    QCOMPARE(s.engine.liveNoteChannel, 2);
    QCOMPARE(PlayKeyNote(s, true, instrument, KeyStroke{'Q', 'Q', true}).channel, 3);  // a repeat is another note
    // Off: always channel 0.
    QCOMPARE(PlayKeyNote(s, false, instrument, z).channel, 0);
    QCOMPARE(PlayKeyNote(s, false, instrument, z).channel, 0);
    // Keys below 0x20 leave the counter alone.
    QCOMPARE(PlayKeyNote(s, true, instrument, KeyStroke{0x0D, 0x0D, false}).channel, -1);
    QCOMPARE(s.engine.liveNoteChannel, 0);
  }

  void functionKeysSetTheOctaveAndSpaceMutes() {
    Session s;
    QCOMPARE(PlayingKey(s, 0x70), kHelpKeyboardOctave);
    QCOMPARE(s.editor.keyboardBaseNote, 12);
    QCOMPARE(PlayingKey(s, 0x77), kHelpKeyboardOctave);
    QCOMPARE(s.editor.keyboardBaseNote, 96);
    QCOMPARE(PlayingKey(s, 0x7B), kHelpNone);  // F12 is no octave key
    QCOMPARE(s.editor.keyboardBaseNote, 96);
    QCOMPARE(PlayingKey(s, 'Z'), kHelpNone);
    s.engine.channels[2].instrument = 0;
    QCOMPARE(PlayingKey(s, 0x20), kHelpAllMuted);
    QCOMPARE(s.engine.channels[2].instrument, -1);
    // Space is also a key from Space on: it takes a live-note channel and plays no note.
    QCOMPARE(PlayKeyNote(s, true, 1, KeyStroke{0x20, 0x20, false}).note, kNoNote);
  }

  void keysWithCtrlPlayNoNote() {
    AppContext ctx;
    ctx.prompts = std::make_unique<ScriptedPrompts>();
    ctx.helpBar.Create(16);
    NewSong(ctx.session.engine);
    ctx.session.engine.channelsInUse = 4;
    ctx.settings.polyphonicKeyboard = 1;
    InstallKeyboardFilter(ctx.keyboard);
    NoteScreen screen(ctx);  // a screen whose keys play notes
    screen.OpenScreen();
    screen.show();
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    auto sounding = [&ctx] {
      int n = 0;
      for (const ChannelState& channel : ctx.session.engine.channels) n += channel.instrument != -1;
      return n;
    };
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_Y, Qt::Key_Q, Qt::Key_M, Qt::Key_Space, Qt::Key_F3}) {
      QTest::keyClick(screen.windowHandle(), key, Qt::ControlModifier);
      QTest::keyClick(screen.windowHandle(), key, Qt::ControlModifier | Qt::ShiftModifier);
    }
    QCOMPARE(sounding(), 0);
    QCOMPARE(ctx.session.engine.liveNoteChannel, 0);
    QCOMPARE(ctx.session.editor.keyboardBaseNote, 84);
    QTest::keyClick(screen.windowHandle(), Qt::Key_Z);  // the same key without Ctrl plays
    QCOMPARE(sounding(), 1);
    QCOMPARE(ctx.session.engine.liveNoteChannel, 1);
    QCOMPARE(ctx.session.engine.channels[1].note, 84);
    QTest::keyClick(screen.windowHandle(), Qt::Key_Backslash);  // the key of 0xDF: the A above
    QCOMPARE(ctx.session.engine.channels[2].note, 84 + 33);
    screen.CloseScreen();
    RemoveKeyboardFilter(ctx.keyboard);
  }

  void everyKeyPressReachesTheTargetOnce() {
    AppContext ctx;
    ctx.prompts = std::make_unique<ScriptedPrompts>();
    ctx.helpBar.Create(16);
    InstallKeyboardFilter(ctx.keyboard);
    RecordingScreen screen(ctx, kInstrumentEditor);
    screen.OpenScreen();
    screen.show();
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QCOMPARE(ctx.keyboard.target, static_cast<KeyTarget*>(static_cast<KeyTarget*>(&screen)));

    QTest::keyClick(screen.windowHandle(), Qt::Key_Z);
    QCOMPARE(screen.keys.size(), size_t(1));
    QCOMPARE(screen.keys[0].vk, int('Z'));
    QVERIFY(!screen.keys[0].autoRepeat);

    // Auto-repeat is passed on as well.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"), true);
    QCoreApplication::sendEvent(screen.windowHandle(), &repeat);
    QCOMPARE(screen.keys.size(), size_t(2));
    QVERIFY(screen.keys[1].autoRepeat);

    // The KeyCatcher keeps the dialog's own keys from acting: the focus stays, the screen stays.
    QTest::keyClick(screen.windowHandle(), Qt::Key_Tab);
    QTest::keyClick(screen.windowHandle(), Qt::Key_Escape);
    QTest::keyClick(screen.windowHandle(), Qt::Key_Return);
    QCOMPARE(screen.focusWidget(), static_cast<QWidget*>(screen.keyCatcher()));
    QVERIFY(screen.isVisible());
    QCOMPARE(screen.keys.size(), size_t(5));
    QCOMPARE(screen.keys[3].vk, 0x1B);

    // Keys typed into another dialog opened from the screen stay there.
    QDialog other(&screen);
    auto* edit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    edit->setFocus();
    QTest::keyClick(other.windowHandle(), Qt::Key_M);
    QTest::keyClick(other.windowHandle(), Qt::Key_Delete);
    QCOMPARE(screen.keys.size(), size_t(5));
    QCOMPARE(edit->text(), QStringLiteral("m"));  // they are handled there as usual
    // So do keys that reach the screen's window while another window is the active one.
    QTest::keyClick(screen.windowHandle(), Qt::Key_M);
    QCOMPARE(screen.keys.size(), size_t(5));
    other.close();
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QTest::keyClick(screen.windowHandle(), Qt::Key_M);  // the screen is in front again
    QCOMPARE(screen.keys.size(), size_t(6));
    QCOMPARE(screen.keys[5].vk, int('M'));

    // While the value popup is open, digits play nothing; afterwards the screen gets keys again.
    {
      ValueEntryPopup popup(ctx.keyboard, &screen);
      QVERIFY(ctx.keyboard.target == nullptr);
      popup.show();
      QVERIFY(QTest::qWaitForWindowExposed(&popup));
      QTest::keyClick(popup.windowHandle(), Qt::Key_5);
      QCOMPARE(screen.keys.size(), size_t(6));
      QTest::keyClick(popup.windowHandle(), Qt::Key_Escape);
      QCOMPARE(ctx.keyboard.target, static_cast<KeyTarget*>(static_cast<KeyTarget*>(&screen)));
    }
    screen.CloseScreen();
    QVERIFY(ctx.keyboard.target == nullptr);
    QTest::keyClick(screen.windowHandle(), Qt::Key_Z);
    QCOMPARE(screen.keys.size(), size_t(6));
    RemoveKeyboardFilter(ctx.keyboard);
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
