// The value field every screen uses for its numbers: a flat value button that shows the number and
// opens the value popup, with a "-" button before it and a "+" button after it. A screen describes
// its fields as a table of ValueFieldSpec rows; the field does the rest: reading the number, the
// popup, limiting, storing, the help message, the tooltips, and the focus back to the KeyCatcher.
//
// A field is bound to one of:
// - a Song field (ValueTarget of edit/song_fields.h): changed through the door, one undo step, a run
//   of "-"/"+" clicks on the field one step; range, rule, step, help and undo label come from the
//   field's table there;
// - an editor setting outside the Song (EditorSetting: render seconds, the sample editor's
//   percentages, the wave on display): an int of EditorState with its range and step, changed
//   directly and not undone;
// - a number the screen reads and changes itself (CustomValue: the song positions, the MIDI
//   module's settings).
#pragma once

#include <functional>
#include <variant>

#include <QObject>

#include "edit/editor_state.h"
#include "edit/song_fields.h"

class QPushButton;

namespace sonimox {

class EditorScreen;

// Where the three buttons sit, in dialog units: "-" at (x, y), 11 wide; the value button right of
// it at x + 10, valueWidth wide; "+" 11 wide from the value button's last unit on. All are
// `height` high.
struct FieldPlace {
  int x = 0, y = 0;
  int valueWidth = 15;
  int height = 10;
};

// An int of EditorState that a value field shows and changes, limited to minimum..maximum.
struct EditorSetting {
  int EditorState::*member = nullptr;
  int minimum = 0, maximum = 0;
  int step = 1;
};

// A number the screen keeps itself. `set` receives the typed number (less 1 for a field shown as
// value + 1) and limits it; `step` receives -1 for "-" and +1 for "+". Both show their own help
// message unless the row names one.
struct CustomValue {
  std::function<int()> get;
  std::function<void(int value)> set;
  std::function<void(int direction)> step;
};

// When a typed value's help message is shown.
enum class PopupHelp : uint8_t {
  beforePopup,   // before the popup opens (the common rule for value buttons)
  whenAccepted,  // after the change, only when the popup was accepted (the song editor)
};

struct ValueFieldSpec {
  int valueId = 0, minusId = 0, plusId = 0;
  FieldPlace place{};
  std::variant<ValueTarget, EditorSetting, CustomValue> source{};
  const char* toolTip = nullptr;  // on all three buttons; nullptr for none
  int help = -1;                  // help message index; -1: the Song field's own (none for the others)
  bool shownPlusOne = false;      // shown, and typed, as value + 1 (waves 1..16)
  PopupHelp popupHelp = PopupHelp::beforePopup;
  bool minusShowsNoHelp = false;  // "-" shows no help message (the MIDI module's amplification)
  // After every change: what else the screen shows (a refresh of other controls, a redraw).
  std::function<void()> changed{};
};

class ValueField : public QObject {
  Q_OBJECT
 public:
  // Builds the three buttons on `screen` and registers the tooltip.
  ValueField(EditorScreen& screen, ValueFieldSpec spec);

  const ValueFieldSpec& spec() const { return spec_; }
  // The stored number (not plus 1).
  int Value() const;
  // Writes the number into the value button.
  void Show();
  // "-" (direction -1) and "+" (+1).
  void StepBy(int direction);
  // The value button: the popup, then, if accepted, the typed number.
  void Enter();
  // Enables or disables the three buttons; a disabled field keeps showing its number.
  void SetEnabled(bool on);

  QPushButton* valueButton() const { return value_; }
  QPushButton* minusButton() const { return minus_; }
  QPushButton* plusButton() const { return plus_; }

 private:
  // The help message of this field; -1 for none.
  int Help() const;
  // Stores a typed number (the popup's, already less 1 where shown plus 1); returns the help
  // message the change reports.
  int Store(int value);
  void AfterChange(int help);

  EditorScreen& screen_;
  ValueFieldSpec spec_;
  QPushButton* minus_ = nullptr;
  QPushButton* value_ = nullptr;
  QPushButton* plus_ = nullptr;
};

}  // namespace sonimox
