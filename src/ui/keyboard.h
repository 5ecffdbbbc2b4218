// The keyboard path: every key press of the program goes to the screen that is the keyboard
// target, as a Windows-style virtual-key code; the note keys are found by physical position.
#pragma once

#include <QObject>

#include "edit/help_ids.h"

class QKeyEvent;

namespace sonimox {

class Session;

// One key press as a screen receives it.
struct KeyStroke {
  int vk = 0;          // virtual-key code of the key's meaning in the user's layout
  int positionVk = 0;  // virtual-key code of the key at this position on a US keyboard
  bool autoRepeat = false;
  bool control = false;  // Ctrl was held
  bool shift = false;    // Shift was held
};

inline constexpr int kNoNote = -1;
// Semitone offset from the keyboard base note for a virtual-key code, or kNoNote.
int NoteKeyOffset(int vk);

// The virtual-key code for a Qt key (0 when there is none).
int VirtualKeyFromQtKey(int qtKey);
// The US-layout virtual-key code of an X11/evdev key code (evdev + 8), 0 when unknown.
int VirtualKeyFromScanCode(quint32 xkbKeycode);
// Both codes for a key event; the position falls back to the meaning where the platform gives no
// scan code.
KeyStroke StrokeFromEvent(const QKeyEvent& event, bool scanCodesArePositions);

// What receives the keys: the screen in front.
class KeyTarget {
 public:
  virtual ~KeyTarget() = default;
  // Whether a key typed now into `window` is the target's (see KeyboardFilter).
  virtual bool TakesKeysFrom(const QObject* window) const = 0;
  virtual void KeyPressed(const KeyStroke& key) = 0;
};

// The keyboard path's state: the filter and the target that receives keys. The keyboard base note
// lives in EditorState, the live-note channel counter in the engine (shared with MIDI notes).
struct KeyboardState {
  QObject* filter = nullptr;  // the application key filter, while installed
  KeyTarget* target = nullptr;
};

// Sets the keyboard target; returns the previous one.
KeyTarget* SetKeyboardTarget(KeyboardState& keyboard, KeyTarget* target);

// The application-wide filter: forwards each key press (auto-repeat included) that is typed into
// the target's own window, while that window is the active one and no list is open over it, to the
// target's KeyPressed, and lets the key go on as usual. Key events reach it once, on their way into
// a window; tests press keys on a window (QTest::keyClick(screen->windowHandle(), …)) as the
// system does.
class KeyboardFilter : public QObject {
  Q_OBJECT
 public:
  explicit KeyboardFilter(KeyboardState& keyboard);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  KeyboardState& keyboard_;
  bool scanCodesArePositions_ = false;
};

void InstallKeyboardFilter(KeyboardState& keyboard);
void RemoveKeyboardFilter(KeyboardState& keyboard);

// The playing keys every editor shares: Space silences every voice, F1..F8 set the keyboard base
// note to 12..96. Returns the help message the key shows, kHelpNone for any other key.
HelpId PlayingKey(Session& session, int vk);
// What every key from Space on does after PlayingKey: it takes the next live-note channel, and a
// note key plays its note (the keyboard base note plus the key's place) there with `instrument`
// (1-based, 0 keeps the channel's). Keys below Space do nothing.
struct KeyNote {
  int channel = -1;     // the live-note channel taken; -1 for a key below Space
  int note = kNoNote;   // the note played, kNoNote when the key is no note key
};
KeyNote PlayKeyNote(Session& session, bool polyphonicKeyboard, int instrument, const KeyStroke& key);

// Windows virtual-key codes the screens use.
namespace vk {
inline constexpr int kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11,
                     kMenu = 0x12, kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22,
                     kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28,
                     kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70, kF8 = 0x77, kF12 = 0x7B,
                     kCaught = 0x88;
}  // namespace vk

}  // namespace sonimox
