// Key codes, the note-key map, the application key filter and the live-note path.
#include "ui/keyboard.h"

#include <array>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include "edit/session.h"
#include "engine/engine_door.h"

namespace sonimox {

namespace {

constexpr std::array<int8_t, 256> MakeNoteKeys() {
  std::array<int8_t, 256> keys{};
  for (auto& k : keys) k = kNoNote;
  const int lower[][2] = {{'Z', 0},  {'S', 1},  {'X', 2},  {'D', 3},  {'C', 4},   {'V', 5},
                          {'G', 6},  {'B', 7},  {'H', 8},  {'N', 9},  {'J', 10},  {'M', 11},
                          {0xBC, 12}, {'L', 13}, {0xBE, 14}, {0xBA, 15}, {0xBF, 16}};
  const int upper[][2] = {{'Q', 12}, {'2', 13}, {'W', 14}, {'3', 15},  {'E', 16},  {'R', 17},
                          {'5', 18}, {'T', 19}, {'6', 20}, {'Y', 21},  {'7', 22},  {'U', 23},
                          {'I', 24}, {'9', 25}, {'O', 26}, {'0', 27},  {'P', 28},  {0xDB, 29},
                          {0xBB, 30}, {0xDD, 31}, {0xDF, 33}};
  for (const auto& [key, offset] : lower) keys[size_t(key)] = int8_t(offset);
  for (const auto& [key, offset] : upper) keys[size_t(key)] = int8_t(offset);
  // 0xDF is the A of the upper octave, the white key after G (close bracket) with G sharp left
  // out: the key to the right of the close bracket. No key of a US keyboard gives 0xDF; the key at
  // that place gives 0xDC (backslash), and on keyboards with a tall Enter key it sits just below,
  // left of Enter. Keys are looked up by their place on a US keyboard, so that key plays it.
  keys[0xDC] = keys[0xDF];
  return keys;
}
constexpr std::array<int8_t, 256> kNoteKeys = MakeNoteKeys();

}  // namespace

int NoteKeyOffset(int code) { return code >= 0 && code < 256 ? kNoteKeys[size_t(code)] : kNoNote; }

int VirtualKeyFromQtKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return vk::kBack;
    case Qt::Key_Tab: case Qt::Key_Backtab: return vk::kTab;
    case Qt::Key_Return: case Qt::Key_Enter: return vk::kReturn;
    case Qt::Key_Shift: return vk::kShift;
    case Qt::Key_Control: return vk::kControl;
    case Qt::Key_Alt: case Qt::Key_AltGr: return vk::kMenu;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return vk::kEscape;
    case Qt::Key_Space: return vk::kSpace;
    case Qt::Key_PageUp: return vk::kPrior;
    case Qt::Key_PageDown: return vk::kNext;
    case Qt::Key_End: return vk::kEnd;
    case Qt::Key_Home: return vk::kHome;
    case Qt::Key_Left: return vk::kLeft;
    case Qt::Key_Up: return vk::kUp;
    case Qt::Key_Right: return vk::kRight;
    case Qt::Key_Down: return vk::kDown;
    case Qt::Key_Insert: return vk::kInsert;
    case Qt::Key_Delete: return vk::kDelete;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    // Shifted characters count as the key that gives them on a US keyboard.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal: case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    default: return 0;
  }
}

namespace {

int KeypadVirtualKey(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period: case Qt::Key_Comma: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    default: return 0;
  }
}

}  // namespace

int VirtualKeyFromScanCode(quint32 xkbKeycode) {
  if (xkbKeycode < 8) return 0;
  const quint32 evdev = xkbKeycode - 8;
  // The letter and digit block of a US keyboard, by evdev key number.
  static constexpr char kRow1[] = "1234567890";  // evdev 2..11
  static constexpr char kRow2[] = "QWERTYUIOP";  // evdev 16..25
  static constexpr char kRow3[] = "ASDFGHJKL";   // evdev 30..38
  static constexpr char kRow4[] = "ZXCVBNM";     // evdev 44..50
  if (evdev >= 2 && evdev <= 11) return kRow1[evdev - 2];
  if (evdev >= 16 && evdev <= 25) return kRow2[evdev - 16];
  if (evdev >= 30 && evdev <= 38) return kRow3[evdev - 30];
  if (evdev >= 44 && evdev <= 50) return kRow4[evdev - 44];
  switch (evdev) {
    case 12: return 0xBD;
    case 13: return 0xBB;
    case 26: return 0xDB;
    case 27: return 0xDD;
    case 39: return 0xBA;
    case 40: return 0xDE;
    case 41: return 0xC0;
    case 43: return 0xDC;
    case 51: return 0xBC;
    case 52: return 0xBE;
    case 53: return 0xBF;
    default: return 0;
  }
}

KeyStroke StrokeFromEvent(const QKeyEvent& event, bool scanCodesArePositions) {
  KeyStroke s;
  const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
  s.vk = keypad ? KeypadVirtualKey(event.key()) : 0;
  if (s.vk == 0) s.vk = VirtualKeyFromQtKey(event.key());
  s.positionVk = s.vk;
  if (scanCodesArePositions && !keypad) {
    const int atPosition = VirtualKeyFromScanCode(event.nativeScanCode());
    if (atPosition != 0) s.positionVk = atPosition;
  }
  s.autoRepeat = event.isAutoRepeat();
  s.control = event.modifiers().testFlag(Qt::ControlModifier);
  s.shift = event.modifiers().testFlag(Qt::ShiftModifier);
  return s;
}

KeyTarget* SetKeyboardTarget(KeyboardState& keyboard, KeyTarget* target) {
  KeyTarget* previous = keyboard.target;
  keyboard.target = target;
  return previous;
}

KeyboardFilter::KeyboardFilter(KeyboardState& keyboard) : QObject(nullptr), keyboard_(keyboard) {
  // X11 and Wayland give evdev key numbers + 8 as scan codes, whatever the layout.
  const QString platform = QGuiApplication::platformName();
  scanCodesArePositions_ = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

bool KeyboardFilter::eventFilter(QObject* watched, QEvent* event) {
  KeyTarget* target = keyboard_.target;
  // Only a key typed into the screen's own window while it is the active one: a dialog, a message
  // box, an open list or another program in front takes its own keys (a file name typed into a
  // save dialog must not delete layout entries behind it). The screen decides (editor_screen.h).
  if (event->type() == QEvent::KeyPress && target && target->TakesKeysFrom(watched)) {
    const KeyStroke stroke = StrokeFromEvent(*static_cast<QKeyEvent*>(event), scanCodesArePositions_);
    if (stroke.vk != 0) target->KeyPressed(stroke);
  }
  return false;  // the key is also handled as usual
}

void InstallKeyboardFilter(KeyboardState& keyboard) {
  if (keyboard.filter) return;
  auto* filter = new KeyboardFilter(keyboard);
  QCoreApplication::instance()->installEventFilter(filter);
  keyboard.filter = filter;
}

void RemoveKeyboardFilter(KeyboardState& keyboard) {
  if (!keyboard.filter) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(keyboard.filter);
  delete keyboard.filter;
  keyboard.filter = nullptr;
}

HelpId PlayingKey(Session& session, int vk) {
  if (vk == vk::kSpace) {
    SilenceVoices(session.engine);
    return kHelpAllMuted;
  }
  if (vk >= vk::kF1 && vk <= vk::kF8) {
    session.editor.keyboardBaseNote = 12 * (vk - vk::kF1 + 1);
    return kHelpKeyboardOctave;
  }
  return kHelpNone;
}

KeyNote PlayKeyNote(Session& session, bool polyphonicKeyboard, int instrument, const KeyStroke& key) {
  if (key.vk < vk::kSpace) return {};
  const int offset = NoteKeyOffset(key.positionVk);
  KeyNote played;
  played.note = offset == kNoNote ? kNoNote : uint8_t(session.editor.keyboardBaseNote + offset);
  played.channel = PlayLiveNote(session.engine, polyphonicKeyboard, instrument, played.note);
  return played;
}

}  // namespace sonimox
