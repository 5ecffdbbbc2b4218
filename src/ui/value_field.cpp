// The value field: its three buttons, stepping and typing the number it is bound to.
#include "ui/value_field.h"

#include <algorithm>
#include <climits>

#include <QPushButton>

#include "ui/editor_screen.h"
#include "ui/prompts.h"
#include "ui/screen_controls.h"

namespace sonimox {

namespace {

// These are used only when the control table row gives zero for the width or height.
constexpr int kDefaultValueWidth = 15;
constexpr int kDefaultHeight = 10;

// A place of {x 5, y 8, w 0, h 0} becomes 15 wide and 10 high. BoundControl receives the defaulted
// row, so row_.place below already holds them.
ControlRow WithDefaults(ControlRow row) {
  if (row.place.w == 0) row.place.w = kDefaultValueWidth;
  if (row.place.h == 0) row.place.h = kDefaultHeight;
  return row;
}

}  // namespace

ValueField::ValueField(EditorScreen& screen, const ControlRow& row)
    : BoundControl(screen, WithDefaults(row), nullptr) {
  const Dlu& p = row_.place;
  // Neighbouring buttons overlap by one unit. With x 20 and w 15, "-" spans 20..30, the value
  // button 30..44 and "+" 44..54.
  minus_ = PlaceButton(&screen, row_.minusId, p.x, p.y, 11, p.h, QStringLiteral("-"));
  value_ = PlaceButton(&screen, row_.id, p.x + 10, p.y, p.w, p.h, QString());
  plus_ = PlaceButton(&screen, row_.plusId, p.x + 10 + p.w - 1, p.y, 11, p.h, QStringLiteral("+"));
  widget_ = value_;
  for (QPushButton* b : {minus_, value_, plus_}) b->setFlat(true);
  minus_->setProperty(kStepButtonProperty, true);
  plus_->setProperty(kStepButtonProperty, true);
  connect(minus_, &QPushButton::clicked, this, [this] { StepBy(-1); });
  connect(plus_, &QPushButton::clicked, this, [this] { StepBy(+1); });
  connect(value_, &QPushButton::clicked, this, &ValueField::Enter);
  if (row_.toolTip)
    for (int id : {row_.id, row_.minusId, row_.plusId}) screen.SetToolTipText(id, row_.toolTip);
  Show();
}

void ValueField::Show() {
  // With shownPlusOne, a stored 0 appears as 1. Enter subtracts the 1 again before storing.
  value_->setText(QString::number(Value() + (row_.shownPlusOne ? 1 : 0)));
}

HelpId ValueField::Help() const {
  // Help is chosen in order: the row's own help, then the help of the bound Song field, then none.
  if (row_.help != kHelpNone) return row_.help;
  if (const auto* target = std::get_if<ValueTarget>(&row_.binding)) return InfoOf(target->field).help;
  return kHelpNone;
}

void ValueField::StepBy(int direction) {
  Session& session = screen_.session();
  // Any negative direction becomes -1 and anything else, 0 included, becomes +1.
  direction = direction < 0 ? -1 : 1;
  HelpId help = row_.help;
  if (const auto* target = std::get_if<ValueTarget>(&row_.binding)) {
    const EditReport report = StepValue(session.door, *target, direction);
    // The report's help is used only when the row names none. Any message from the step goes to
    // the screen as a warning.
    if (help == kHelpNone) help = report.help;
    if (report.message) screen_.Warn(*report.message);
  } else if (const auto* setting = std::get_if<EditorSetting>(&row_.binding)) {
    // This is a pointer to member into the session's editor state. Value 9 with step 2 and maximum
    // 10 becomes 10.
    int& value = session.editor.*(setting->member);
    value = std::clamp(value + direction * setting->step, setting->minimum, setting->maximum);
  } else if (const auto* custom = std::get_if<CustomValue>(&row_.binding); custom && custom->step) {
    custom->step(direction);
  }
  AfterChange(direction < 0 && row_.minusShowsNoHelp ? kHelpNone : help);
}

void ValueField::Enter() {
  screen_.session().door.history.BreakRun();  // a typed value is a step of its own
  const bool helpFirst = row_.popupHelp == PopupHelp::beforePopup;
  // When help comes first, AfterChange later receives kHelpNone rather than the Store result.
  if (helpFirst) screen_.ShowHelp(Help());
  const ValueEntry entry = screen_.context().prompts->EnterValue(&screen_);
  // On a cancel nothing is stored and AfterChange is not called. Only the focus goes back.
  if (!entry.accepted) {
    screen_.FocusKeyCatcher();
    return;
  }
  // The subtraction is done in 64 bits: a typed -2147483648 with shownPlusOne gives -2147483649,
  // which is then clamped to INT_MIN instead of wrapping.
  const int64_t typed = int64_t(entry.value) - (row_.shownPlusOne ? 1 : 0);
  const HelpId help = Store(int(std::clamp<int64_t>(typed, INT_MIN, INT_MAX)));
  AfterChange(helpFirst ? kHelpNone : help);
}

void ValueField::SetEnabled(bool on) {
  for (QPushButton* b : {minus_, value_, plus_}) b->setEnabled(on);
}

}  // namespace sonimox
