// A screen's controls as a table of one row type: what each control is, its identifier, where it
// sits, its caption, tooltip and help message, and what it is bound to. BuildControlTable places a
// table on a screen, gives the controls their tooltips and connects them; ShowControls re-reads
// every bound control (after an undo, a load, an operation). A screen is then mostly its tables
// plus its own view.
//
// A control is bound to one of:
// - a Song field (ValueTarget of edit/song_fields.h): changed through the door, one undo step (a
//   run of "-"/"+" clicks on one value field is one); range, rule, step, help and undo label come
//   from the field's table there;
// - an editor setting outside the Song (EditorSetting: render seconds, the sample editor's
//   percentages, the wave on display): an int of EditorState with its range and step, changed
//   directly and not undone;
// - a number the screen reads and changes itself (CustomValue: the song positions, the MIDI
//   module's settings, a list's choice that maps to a value);
// - a screen command (Command: what a button does; Choice: what a click on a box or a choice in a
//   list does, when the screen shows their state itself).
// A check box or a toggle button shows its number as on (not 0) or off and stores 1 or 0; a drop
// list shows and stores the index of its line.
#pragma once

#include <functional>
#include <span>
#include <variant>

#include <QObject>
#include <QStringList>

#include "edit/editor_state.h"
#include "edit/help_ids.h"
#include "edit/song_fields.h"
#include "model/user_message.h"
#include "ui/dialog_units.h"

class QPushButton;
class QWidget;

namespace sonimox {

class Prompts;
class Session;

enum class ControlKind : uint8_t {
  group,       // a group box: frame and title (caption; none without), kept behind the controls
  label,       // text; without a width as wide as its text, placed at (x, y)
  button,      // a push button that Enter does not press
  toggle,      // a push button that stays down while its number is on
  stepButton,  // a flat push button showing its number; a click asks for a new one (the popup)
  checkBox,
  dropList,  // a drop-down list, 12 units high, showing up to 16 lines when open
  listBox,
  textBox,     // a line of text the user reads but does not edit
  scrollBar,   // horizontal
  meter,       // the processor meter: a bar, with its number left of it (identifier one less)
  valueField,  // a number with "-" before it and "+" after it (ValueField)
  artwork,     // the program's picture
};

// An int of EditorState that a control shows and changes, limited to minimum..maximum.
struct EditorSetting {
  int EditorState::*member = nullptr;
  int minimum = 0, maximum = 0;
  int step = 1;
};

// A number the screen keeps itself. `set` receives the new number (a value field's typed number
// less 1 for a field shown as value + 1) and limits it; `step` receives -1 for "-" and +1 for "+".
struct CustomValue {
  std::function<int()> get;
  std::function<void(int value)> set;
  std::function<void(int direction)> step;
};

// What a button does; the focus goes back to the KeyCatcher afterwards.
struct Command {
  std::function<void()> run;
};

// What a click on a check box or a toggle button (its new state: 1 on, 0 off) or a choice in a
// drop list (the line) does, where the screen shows the control's state itself.
struct Choice {
  std::function<void(int value)> chosen;
};

using ControlBinding = std::variant<std::monostate, ValueTarget, EditorSetting, CustomValue, Command, Choice>;

// When a value field's help message is shown for a typed value.
enum class PopupHelp : uint8_t {
  beforePopup,   // before the popup opens (the common rule for value buttons)
  whenAccepted,  // after the change, only when the popup was accepted (the song editor)
};

// A place in dialog units. A value field's w is the value button's width (15 without one), h its
// height (10 without one).
struct ControlRow {
  ControlKind kind = ControlKind::label;
  int id = 0;  // the identifier (objectName "id<id>"); 0 for none
  Dlu place{};
  const char* caption = nullptr;
  const char* toolTip = nullptr;  // on every button of a value field; nullptr for none
  // The help message of the control's action; kHelpNone: a Song field's own (none otherwise).
  HelpId help = kHelpNone;
  ControlBinding binding{};
  // After every change or command: what else the screen shows (a refresh of other controls, a
  // redraw). Without one a change of a bound control calls the screen's ControlChanged.
  std::function<void()> changed{};
  // Value fields: the "-" and "+" buttons' identifiers, and how the number shows.
  int minusId = 0, plusId = 0;
  bool shownPlusOne = false;  // shown, and typed, as value + 1 (waves 1..16)
  PopupHelp popupHelp = PopupHelp::beforePopup;
  bool minusShowsNoHelp = false;  // "-" shows no help message (the MIDI module's amplification)
  // A command's help message is shown before it runs (a search that takes a while) rather than
  // being left to the command.
  bool helpFirst = false;
  bool takesNoFocus = false;  // a check box or a button that never takes the keyboard focus
  QStringList entries{};      // a drop list's or list box's fixed lines
  // A drop list: called each time its list is about to open (to read its lines again).
  std::function<void()> opening{};
  // A screen's own grouping of its controls (0: none): every widget the row makes carries it, so
  // that the screen can enable a group at once (EditorScreen::EnableTagged).
  int tag = 0;
};

// The dynamic property that carries a control's tag.
inline constexpr char kControlTagProperty[] = "controlTag";

// The dynamic property that marks the "-" and "+" buttons of value fields: a press on any other
// control of a screen ends a run of "-"/"+" clicks, so the next click starts a new undo step.
inline constexpr char kStepButtonProperty[] = "valueStep";

// What the controls of a table work on and tell: the screen they sit on.
class ControlHost {
 public:
  virtual ~ControlHost() = default;
  // The widget the controls are placed on.
  virtual QWidget* HostWidget() = 0;
  virtual Session& session() = 0;
  virtual Prompts& prompts() = 0;
  virtual void ShowHelp(HelpId index) = 0;
  virtual void Warn(const UserMessage& message) = 0;
  virtual void FocusKeyCatcher() = 0;
  virtual void SetToolTipText(int id, const char* text) = 0;
  // A bound control changed its number (rows without a follow-up of their own).
  virtual void ControlChanged() = 0;
};

// Builds `rows` on `host` in order (later rows lie over earlier ones), registers their tooltips and
// connects them. The controls are found again by identifier (EditorScreen::Control).
void BuildControlTable(ControlHost& host, std::span<const ControlRow> rows);

// A bound control as the table built it: it reads its number and stores a new one.
class BoundControl : public QObject {
  Q_OBJECT
 public:
  BoundControl(ControlHost& host, ControlRow row, QWidget* widget);

  const ControlRow& row() const { return row_; }
  QWidget* widget() const { return widget_; }
  // The bound number (not plus 1).
  int Value() const;
  // Shows the number in the control.
  virtual void Show();
  // Stores a new number as the binding says; returns the help message the change reports.
  HelpId Store(int value);
  // After a change: the number shown, the help message, the screen's follow-up, the focus back.
  void AfterChange(HelpId help);

 protected:
  ControlHost& host_;
  ControlRow row_;
  QWidget* widget_ = nullptr;
};

// The value field every screen uses for its numbers: a flat value button that shows the number and
// opens the value popup, with a "-" button before it and a "+" button after it: reading the number,
// the popup, limiting, storing, the help message, the tooltips, and the focus back to the
// KeyCatcher.
class ValueField : public BoundControl {
  Q_OBJECT
 public:
  // Builds the three buttons on `host`: "-" at (x, y), 11 wide; the value button right of it at
  // x + 10, w wide; "+" 11 wide from the value button's last unit on; all h high.
  ValueField(ControlHost& host, const ControlRow& row);

  // Writes the number into the value button.
  void Show() override;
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
  // The help message of this field; kHelpNone for none.
  HelpId Help() const;

  QPushButton* minus_ = nullptr;
  QPushButton* value_ = nullptr;
  QPushButton* plus_ = nullptr;
};

}  // namespace sonimox
