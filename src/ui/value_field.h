// The value field every screen uses for its numbers: a flat value button that shows the number and
// opens the value popup, with a "-" button before it and a "+" button after it. A screen describes
// its fields as rows of its control table (ui/control_table.h); the field does the rest: reading
// the number, the popup, limiting, storing, the help message, the tooltips, and the focus back to
// the KeyCatcher.
#pragma once

#include "ui/control_table.h"

class QPushButton;

namespace sonimox {

class ValueField : public BoundControl {
  Q_OBJECT
 public:
  // Builds the three buttons on `screen`: "-" at (x, y), 11 wide; the value button right of it at
  // x + 10, w wide; "+" 11 wide from the value button's last unit on; all h high (10 without one).
  ValueField(EditorScreen& screen, const ControlRow& row);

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
