// Building a screen's control table: placing, tooltips, connecting, and the bound controls.
#include "ui/control_table.h"

#include <algorithm>
#include <climits>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "ui/dialog_units.h"
#include "ui/prompts.h"
#include "ui/screen_controls.h"
#include "ui/screen_parts.h"

namespace sonimox {

namespace {

// A row without a caption gives an empty string, so every placing call can pass the caption
// without a test.
QString Caption(const ControlRow& row) {
  return row.caption ? QString::fromLatin1(row.caption) : QString();
}

// Only these three bindings get a BoundControl that reads and stores a number; Command, Choice and
// monostate rows are unbound, so a toggle or check box with a Choice is wired through
// ConnectChoice instead.
bool IsBound(const ControlRow& row) {
  return std::holds_alternative<ValueTarget>(row.binding) ||
         std::holds_alternative<EditorSetting>(row.binding) ||
         std::holds_alternative<CustomValue>(row.binding);
}

// A command: its help first when the row says so, the command, the screen's follow-up, the focus
// back to the KeyCatcher.
void RunCommand(ControlHost& screen, const ControlRow& row) {
  // With helpFirst the help message shows before a command that may take a while; otherwise it
  // shows only after the command has run.
  if (row.helpFirst) screen.ShowHelp(row.help);
  if (const auto* command = std::get_if<Command>(&row.binding); command && command->run) command->run();
  if (!row.helpFirst) screen.ShowHelp(row.help);
  // The follow-up runs even for a row without a Command binding, and the focus goes back last so
  // keys reach the KeyCatcher again.
  if (row.changed) row.changed();
  screen.FocusKeyCatcher();
}

// A click on a box or a choice in a list that the screen handles: the choice, the help message, the
// screen's follow-up, the focus back.
void RunChoice(ControlHost& screen, const ControlRow& row, int value) {
  // Unlike a command, a choice always runs before its help message is shown.
  if (const auto* choice = std::get_if<Choice>(&row.binding); choice && choice->chosen) choice->chosen(value);
  screen.ShowHelp(row.help);
  if (row.changed) row.changed();
  screen.FocusKeyCatcher();
}

// Connects a box that the screen shows itself to its Choice.
void ConnectChoice(ControlHost& screen, const ControlRow& row, QAbstractButton* button) {
  if (!std::holds_alternative<Choice>(row.binding)) return;
  // The row is copied into the lambda, so the connection keeps its own callbacks after the table
  // is gone; the screen is held by reference and the connection is tied to the host widget.
  QObject::connect(button, &QAbstractButton::clicked, screen.HostWidget(),
                   [&screen, row](bool on) { RunChoice(screen, row, on ? 1 : 0); });
}

// A check box or a toggle button: on when its number is not 0.
class BoundCheck final : public BoundControl {
 public:
  // Parented to the host widget through BoundControl, so the screen owns it and finds it among its
  // direct children. A click stores 1 or 0, and AfterChange then re-reads the number, so a limited
  // or refused store shows the real state.
  BoundCheck(ControlHost& screen, const ControlRow& row, QAbstractButton* button)
      : BoundControl(screen, row, button), button_(button) {
    connect(button, &QAbstractButton::clicked, this, [this](bool on) { AfterChange(Store(on ? 1 : 0)); });
    Show();
  }
  // Any non-zero number counts as on: a stored 3 shows the button checked.
  void Show() override { button_->setChecked(Value() != 0); }

 private:
  QAbstractButton* button_;
};

// A drop list: the line of its number (none when the number names no line).
class BoundList final : public BoundControl {
 public:
  BoundList(ControlHost& screen, const ControlRow& row, QComboBox* list)
      : BoundControl(screen, row, list), list_(list) {
    connect(list, qOverload<int>(&QComboBox::activated), this, [this](int index) {
      // activated can report -1 when no line is chosen; that index is never stored.
      if (index < 0) return;
      AfterChange(Store(index));
    });
    Show();
  }
  void Show() override {
    const int index = Value();
    // A number outside 0..count-1 clears the selection rather than picking a wrong line: with 4
    // lines, both 4 and -1 show none.
    list_->setCurrentIndex(index >= 0 && index < list_->count() ? index : -1);
  }

 private:
  QComboBox* list_;
};

// A flat button showing its number; a click asks for a new one.
class BoundStep final : public BoundControl {
 public:
  BoundStep(ControlHost& screen, const ControlRow& row, QPushButton* button)
      : BoundControl(screen, row, button), button_(button) {
    connect(button, &QPushButton::clicked, this, [this] {
      // Ends any run of "-"/"+" clicks so that a typed value becomes an undo step of its own.
      host_.session().door.history.BreakRun();
      host_.ShowHelp(row_.help);
      const ValueEntry entry = host_.prompts().EnterValue(host_.HostWidget());
      // A rejected popup stores nothing and skips AfterChange, but the focus still goes back.
      if (entry.accepted) AfterChange(Store(entry.value));
      host_.FocusKeyCatcher();
    });
    Show();
  }
  void Show() override { button_->setText(QString::number(Value())); }

 private:
  QPushButton* button_;
};

QPushButton* PlaceCommandButton(ControlHost& screen, const ControlRow& row) {
  const Dlu& p = row.place;
  QPushButton* button = PlaceButton(screen.HostWidget(), row.id, p.x, p.y, p.w, p.h, Caption(row));
  // Only on request; otherwise the button keeps Qt's default focus policy.
  if (row.takesNoFocus) button->setFocusPolicy(Qt::NoFocus);
  return button;
}

void BuildRow(ControlHost& screen, const ControlRow& row) {
  const Dlu& p = row.place;
  // Handed to drop lists, which call it to give the focus back to the KeyCatcher.
  const auto focusBack = [&screen] { screen.FocusKeyCatcher(); };
  // Value fields are skipped because ValueField sets the tooltip itself on all three of its
  // buttons.
  if (row.toolTip && row.kind != ControlKind::valueField) screen.SetToolTipText(row.id, row.toolTip);
  switch (row.kind) {
    case ControlKind::group: {
      auto* group = PlaceControl<QGroupBox>(screen.HostWidget(), row.id, p.x, p.y, p.w, p.h);
      if (row.caption) group->setTitle(Caption(row));
      // Lowered so the frame lies behind controls already placed over the same area, since later
      // rows otherwise lie on top.
      group->lower();
      return;
    }
    case ControlKind::label: {
      // A width of 0 means a label sized to its text at (x, y); PlaceLabel takes no identifier, so
      // the name is set here when the row has one.
      if (p.w == 0) {
        QLabel* label = PlaceLabel(screen.HostWidget(), p.x, p.y, Caption(row));
        if (row.id != 0) label->setObjectName(ControlName(row.id));
      } else {
        PlaceControl<QLabel>(screen.HostWidget(), row.id, p.x, p.y, p.w, p.h, Caption(row));
      }
      return;
    }
    case ControlKind::button: {
      QPushButton* button = PlaceCommandButton(screen, row);
      QObject::connect(button, &QPushButton::clicked, screen.HostWidget(), [&screen, row] { RunCommand(screen, row); });
      return;
    }
    case ControlKind::toggle: {
      QPushButton* button = PlaceCommandButton(screen, row);
      button->setCheckable(true);
      // Bound rows get a BoundCheck that shows their number; other rows are connected to their
      // Choice, if they have one, and the screen shows their state itself.
      if (IsBound(row))
        new BoundCheck(screen, row, button);
      else
        ConnectChoice(screen, row, button);
      return;
    }
    case ControlKind::stepButton: {
      QPushButton* button = PlaceCommandButton(screen, row);
      button->setFlat(true);
      // Made for every step button; for an unbound row Value reads 0 and Store only returns the
      // row's help.
      new BoundStep(screen, row, button);
      return;
    }
    case ControlKind::checkBox: {
      auto* box = PlaceControl<QCheckBox>(screen.HostWidget(), row.id, p.x, p.y, p.w, p.h, Caption(row));
      if (row.takesNoFocus) box->setFocusPolicy(Qt::NoFocus);
      if (IsBound(row))
        new BoundCheck(screen, row, box);
      else
        ConnectChoice(screen, row, box);
      return;
    }
    case ControlKind::dropList: {
      DropList* list = PlaceDropList(screen.HostWidget(), row.id, p.x, p.y, p.w, row.entries, focusBack, row.opening);
      if (IsBound(row)) {
        new BoundList(screen, row, list);
      } else if (std::holds_alternative<Choice>(row.binding)) {
        QObject::connect(list, qOverload<int>(&QComboBox::activated), screen.HostWidget(), [&screen, row](int index) {
          if (index >= 0) RunChoice(screen, row, index);
        });
      }
      return;
    }
    case ControlKind::listBox: {
      auto* list = PlaceControl<QListWidget>(screen.HostWidget(), row.id, p.x, p.y, p.w, p.h);
      list->addItems(row.entries);
      return;
    }
    case ControlKind::textBox: {
      auto* text = PlaceControl<QLineEdit>(screen.HostWidget(), row.id, p.x, p.y, p.w, p.h);
      // Read-only and never focused, so it only shows text that the screen sets.
      text->setReadOnly(true);
      text->setFocusPolicy(Qt::NoFocus);
      return;
    }
    case ControlKind::scrollBar:
      PlaceControl<QScrollBar>(screen.HostWidget(), row.id, p.x, p.y, p.w, p.h, Qt::Horizontal);
      return;
    case ControlKind::meter:
      new CpuMeter(screen.HostWidget(), row.id, p);
      return;
    case ControlKind::valueField:
      // ValueField places, connects and tooltips its own three buttons.
      new ValueField(screen, row);
      return;
    case ControlKind::artwork:
      PlaceArtwork(screen.HostWidget(), p);
      return;
  }
}

}  // namespace

// After each row, the widgets found at the end of the host's child list from index `before` on
// receive the row's tag. Non-widget children such as BoundControl objects are skipped, so a value
// field row tags its three buttons.
void BuildControlTable(ControlHost& screen, std::span<const ControlRow> rows) {
  for (const ControlRow& row : rows) {
    const qsizetype before = screen.HostWidget()->children().size();
    BuildRow(screen, row);
    if (row.tag == 0) continue;
    const QObjectList& now = screen.HostWidget()->children();
    for (qsizetype i = before; i < now.size(); ++i)
      if (now[i]->isWidgetType()) now[i]->setProperty(kControlTagProperty, row.tag);
  }
}

// The QObject parent is the host widget, which therefore deletes the control. The row is kept as a
// copy, so its callbacks and entries last as long as the control does.
BoundControl::BoundControl(ControlHost& host, ControlRow row, QWidget* widget)
    : QObject(host.HostWidget()), host_(host), row_(std::move(row)), widget_(widget) {}

// A ValueTarget reads the Song field through GetValue and an EditorSetting reads the member
// directly; a CustomValue without get, and any unbound row, reads as 0.
int BoundControl::Value() const {
  Session& session = host_.session();
  if (const auto* target = std::get_if<ValueTarget>(&row_.binding))
    return GetValue(session.song, session.editor, *target);
  if (const auto* setting = std::get_if<EditorSetting>(&row_.binding))
    return session.editor.*(setting->member);
  if (const auto* custom = std::get_if<CustomValue>(&row_.binding); custom && custom->get)
    return custom->get();
  return 0;
}

// A control with no display of its own shows nothing.
void BoundControl::Show() {}

HelpId BoundControl::Store(int value) {
  Session& session = host_.session();
  if (const auto* target = std::get_if<ValueTarget>(&row_.binding)) {
    // Song fields change through the door, which limits the value and records the undo step; any
    // message it reports is shown as a warning.
    const EditReport report = SetValue(session.door, *target, value);
    if (report.message) host_.Warn(*report.message);
    // The row's help wins; without one, the help the field's change reports is used.
    return row_.help != kHelpNone ? row_.help : report.help;
  }
  if (const auto* setting = std::get_if<EditorSetting>(&row_.binding)) {
    // Editor settings are clamped here and not undone: with a range of 0..100, a typed 150 stores
    // 100.
    session.editor.*(setting->member) = std::clamp(value, setting->minimum, setting->maximum);
  } else if (const auto* custom = std::get_if<CustomValue>(&row_.binding); custom && custom->set) {
    custom->set(value);
  }
  // For EditorSetting and CustomValue rows the help is the row's own, which may be kHelpNone.
  return row_.help;
}

void BoundControl::AfterChange(HelpId help) {
  // Show comes first so the control displays the stored, possibly limited number before any
  // follow-up redraws the screen.
  Show();
  host_.ShowHelp(help);
  // A row's own follow-up replaces the screen's ControlChanged rather than running in addition to
  // it.
  if (row_.changed)
    row_.changed();
  else
    host_.ControlChanged();
  host_.FocusKeyCatcher();
}

// The value field.

namespace {

constexpr int kDefaultValueWidth = 15;
constexpr int kDefaultHeight = 10;

ControlRow WithDefaults(ControlRow row) {
  // A width or height of 0 in the row means the defaults: 15 units wide, 10 high.
  if (row.place.w == 0) row.place.w = kDefaultValueWidth;
  if (row.place.h == 0) row.place.h = kDefaultHeight;
  return row;
}

}  // namespace

// The defaults are applied before BoundControl copies the row, so row_.place holds them while the
// `row` argument does not.
ValueField::ValueField(ControlHost& host, const ControlRow& row) : BoundControl(host, WithDefaults(row), nullptr) {
  const Dlu& p = row_.place;
  // With x = 100 and w = 15, "-" covers 100..111, the value button 110..125 and "+" 124..135;
  // neighbouring buttons overlap by one unit so their borders coincide.
  minus_ = PlaceButton(host.HostWidget(), row_.minusId, p.x, p.y, 11, p.h, QStringLiteral("-"));
  value_ = PlaceButton(host.HostWidget(), row_.id, p.x + 10, p.y, p.w, p.h, QString());
  plus_ = PlaceButton(host.HostWidget(), row_.plusId, p.x + 10 + p.w - 1, p.y, 11, p.h, QStringLiteral("+"));
  // The value button stands for the whole field wherever widget() is used.
  widget_ = value_;
  for (QPushButton* b : {minus_, value_, plus_}) b->setFlat(true);
  // Only these two buttons carry the property, so clicks on them keep a run of steps going, while
  // a click on the value button ends it.
  minus_->setProperty(kStepButtonProperty, true);
  plus_->setProperty(kStepButtonProperty, true);
  connect(minus_, &QPushButton::clicked, this, [this] { StepBy(-1); });
  connect(plus_, &QPushButton::clicked, this, [this] { StepBy(+1); });
  connect(value_, &QPushButton::clicked, this, &ValueField::Enter);
  if (row_.toolTip)
    for (int id : {row_.id, row_.minusId, row_.plusId}) host.SetToolTipText(id, row_.toolTip);
  Show();
}

void ValueField::Show() {
  // With shownPlusOne a stored 0 shows as 1.
  value_->setText(QString::number(Value() + (row_.shownPlusOne ? 1 : 0)));
}

HelpId ValueField::Help() const {
  if (row_.help != kHelpNone) return row_.help;
  // Without a row help, a Song field falls back to its field table's help.
  if (const auto* target = std::get_if<ValueTarget>(&row_.binding)) return InfoOf(target->field).help;
  return kHelpNone;
}

void ValueField::StepBy(int direction) {
  Session& session = host_.session();
  // Any negative direction counts as -1 and anything else as +1, so the size of a step comes only
  // from the binding.
  direction = direction < 0 ? -1 : 1;
  HelpId help = row_.help;
  if (const auto* target = std::get_if<ValueTarget>(&row_.binding)) {
    // The door steps the field by one; consecutive clicks join one undo step until something calls
    // BreakRun.
    const EditReport report = StepValue(session.door, *target, direction);
    if (help == kHelpNone) help = report.help;
    if (report.message) host_.Warn(*report.message);
  } else if (const auto* setting = std::get_if<EditorSetting>(&row_.binding)) {
    int& value = session.editor.*(setting->member);
    // Example: with a step of 5, a range of 0..100 and a value of 98, "+" gives 100.
    value = std::clamp(value + direction * setting->step, setting->minimum, setting->maximum);
  } else if (const auto* custom = std::get_if<CustomValue>(&row_.binding); custom && custom->step) {
    custom->step(direction);
  }
  // minusShowsNoHelp silences only "-"; "+" still shows the help.
  AfterChange(direction < 0 && row_.minusShowsNoHelp ? kHelpNone : help);
}

void ValueField::Enter() {
  host_.session().door.history.BreakRun();  // a typed value is a step of its own
  // With beforePopup the help shows before the popup and none after the change; with whenAccepted
  // the change's help shows only once the popup is accepted.
  const bool helpFirst = row_.popupHelp == PopupHelp::beforePopup;
  if (helpFirst) host_.ShowHelp(Help());
  const ValueEntry entry = host_.prompts().EnterValue(host_.HostWidget());
  if (!entry.accepted) {
    host_.FocusKeyCatcher();
    return;
  }
  // Computed in 64 bits so that subtracting 1 from the smallest int cannot overflow, then clamped
  // back into int range; typing 1 on a plus-one field stores 0.
  const int64_t typed = int64_t(entry.value) - (row_.shownPlusOne ? 1 : 0);
  const HelpId help = Store(int(std::clamp<int64_t>(typed, INT_MIN, INT_MAX)));
  AfterChange(helpFirst ? kHelpNone : help);
}

void ValueField::SetEnabled(bool on) {
  // Only the enabled state changes; Show is not called, so the number stays as it was.
  for (QPushButton* b : {minus_, value_, plus_}) b->setEnabled(on);
}

}  // namespace sonimox
