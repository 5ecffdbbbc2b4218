// Building a screen's control table: placing, tooltips, connecting, and the bound controls.
#include "ui/control_table.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "ui/dialog_units.h"
#include "ui/editor_screen.h"
#include "ui/prompts.h"
#include "ui/screen_controls.h"
#include "ui/screen_parts.h"
#include "ui/value_field.h"

namespace sonimox {

namespace {

QString Caption(const ControlRow& row) {
  return row.caption ? QString::fromLatin1(row.caption) : QString();
}

bool IsBound(const ControlRow& row) {
  return std::holds_alternative<ValueTarget>(row.binding) ||
         std::holds_alternative<EditorSetting>(row.binding) ||
         std::holds_alternative<CustomValue>(row.binding);
}

// A command: its help first when the row says so, the command, the screen's follow-up, the focus
// back to the KeyCatcher.
void RunCommand(EditorScreen& screen, const ControlRow& row) {
  if (row.helpFirst) screen.ShowHelp(row.help);
  if (const auto* command = std::get_if<Command>(&row.binding); command && command->run) command->run();
  if (!row.helpFirst) screen.ShowHelp(row.help);
  if (row.changed) row.changed();
  screen.FocusKeyCatcher();
}

// A click on a box or a choice in a list that the screen handles: the choice, the help message, the
// screen's follow-up, the focus back.
void RunChoice(EditorScreen& screen, const ControlRow& row, int value) {
  if (const auto* choice = std::get_if<Choice>(&row.binding); choice && choice->chosen) choice->chosen(value);
  screen.ShowHelp(row.help);
  if (row.changed) row.changed();
  screen.FocusKeyCatcher();
}

// Connects a box that the screen shows itself to its Choice.
void ConnectChoice(EditorScreen& screen, const ControlRow& row, QAbstractButton* button) {
  if (!std::holds_alternative<Choice>(row.binding)) return;
  QObject::connect(button, &QAbstractButton::clicked, &screen,
                   [&screen, row](bool on) { RunChoice(screen, row, on ? 1 : 0); });
}

// A check box or a toggle button: on when its number is not 0.
class BoundCheck final : public BoundControl {
 public:
  BoundCheck(EditorScreen& screen, const ControlRow& row, QAbstractButton* button)
      : BoundControl(screen, row, button), button_(button) {
    connect(button, &QAbstractButton::clicked, this, [this](bool on) { AfterChange(Store(on ? 1 : 0)); });
    Show();
  }
  void Show() override { button_->setChecked(Value() != 0); }

 private:
  QAbstractButton* button_;
};

// A drop list: the line of its number (none when the number names no line).
class BoundList final : public BoundControl {
 public:
  BoundList(EditorScreen& screen, const ControlRow& row, QComboBox* list)
      : BoundControl(screen, row, list), list_(list) {
    connect(list, qOverload<int>(&QComboBox::activated), this, [this](int index) {
      if (index < 0) return;
      AfterChange(Store(index));
    });
    Show();
  }
  void Show() override {
    const int index = Value();
    list_->setCurrentIndex(index >= 0 && index < list_->count() ? index : -1);
  }

 private:
  QComboBox* list_;
};

// A flat button showing its number; a click asks for a new one.
class BoundStep final : public BoundControl {
 public:
  BoundStep(EditorScreen& screen, const ControlRow& row, QPushButton* button)
      : BoundControl(screen, row, button), button_(button) {
    connect(button, &QPushButton::clicked, this, [this] {
      screen_.session().door.history.BreakRun();
      screen_.ShowHelp(row_.help);
      const ValueEntry entry = screen_.context().prompts->EnterValue(&screen_);
      if (entry.accepted) AfterChange(Store(entry.value));
      screen_.FocusKeyCatcher();
    });
    Show();
  }
  void Show() override { button_->setText(QString::number(Value())); }

 private:
  QPushButton* button_;
};

QPushButton* PlaceCommandButton(EditorScreen& screen, const ControlRow& row) {
  const Dlu& p = row.place;
  QPushButton* button = PlaceButton(&screen, row.id, p.x, p.y, p.w, p.h, Caption(row));
  if (row.takesNoFocus) button->setFocusPolicy(Qt::NoFocus);
  return button;
}

void BuildRow(EditorScreen& screen, const ControlRow& row) {
  const Dlu& p = row.place;
  const auto focusBack = [&screen] { screen.FocusKeyCatcher(); };
  if (row.toolTip && row.kind != ControlKind::valueField) screen.SetToolTipText(row.id, row.toolTip);
  switch (row.kind) {
    case ControlKind::group: {
      auto* group = PlaceControl<QGroupBox>(&screen, row.id, p.x, p.y, p.w, p.h);
      if (row.caption) group->setTitle(Caption(row));
      group->lower();
      return;
    }
    case ControlKind::label: {
      if (p.w == 0) {
        QLabel* label = PlaceLabel(&screen, p.x, p.y, Caption(row));
        if (row.id != 0) label->setObjectName(ControlName(row.id));
      } else {
        PlaceControl<QLabel>(&screen, row.id, p.x, p.y, p.w, p.h, Caption(row));
      }
      return;
    }
    case ControlKind::button: {
      QPushButton* button = PlaceCommandButton(screen, row);
      QObject::connect(button, &QPushButton::clicked, &screen, [&screen, row] { RunCommand(screen, row); });
      return;
    }
    case ControlKind::toggle: {
      QPushButton* button = PlaceCommandButton(screen, row);
      button->setCheckable(true);
      if (IsBound(row))
        new BoundCheck(screen, row, button);
      else
        ConnectChoice(screen, row, button);
      return;
    }
    case ControlKind::stepButton: {
      QPushButton* button = PlaceCommandButton(screen, row);
      button->setFlat(true);
      new BoundStep(screen, row, button);
      return;
    }
    case ControlKind::checkBox: {
      auto* box = PlaceControl<QCheckBox>(&screen, row.id, p.x, p.y, p.w, p.h, Caption(row));
      if (row.takesNoFocus) box->setFocusPolicy(Qt::NoFocus);
      if (IsBound(row))
        new BoundCheck(screen, row, box);
      else
        ConnectChoice(screen, row, box);
      return;
    }
    case ControlKind::dropList: {
      DropList* list = PlaceDropList(&screen, row.id, p.x, p.y, p.w, row.entries, focusBack, row.opening);
      if (IsBound(row)) {
        new BoundList(screen, row, list);
      } else if (std::holds_alternative<Choice>(row.binding)) {
        QObject::connect(list, qOverload<int>(&QComboBox::activated), &screen, [&screen, row](int index) {
          if (index >= 0) RunChoice(screen, row, index);
        });
      }
      return;
    }
    case ControlKind::listBox: {
      auto* list = PlaceControl<QListWidget>(&screen, row.id, p.x, p.y, p.w, p.h);
      list->addItems(row.entries);
      return;
    }
    case ControlKind::textBox: {
      auto* text = PlaceControl<QLineEdit>(&screen, row.id, p.x, p.y, p.w, p.h);
      text->setReadOnly(true);
      text->setFocusPolicy(Qt::NoFocus);
      return;
    }
    case ControlKind::scrollBar:
      PlaceControl<QScrollBar>(&screen, row.id, p.x, p.y, p.w, p.h, Qt::Horizontal);
      return;
    case ControlKind::meter:
      new CpuMeter(&screen, row.id, p);
      return;
    case ControlKind::valueField:
      new ValueField(screen, row);
      return;
    case ControlKind::artwork:
      PlaceArtwork(&screen, p);
      return;
  }
}

}  // namespace

void BuildControlTable(EditorScreen& screen, std::span<const ControlRow> rows) {
  for (const ControlRow& row : rows) {
    const qsizetype before = screen.children().size();
    BuildRow(screen, row);
    if (row.tag == 0) continue;
    const QObjectList& now = screen.children();
    for (qsizetype i = before; i < now.size(); ++i)
      if (now[i]->isWidgetType()) now[i]->setProperty(kControlTagProperty, row.tag);
  }
}

BoundControl::BoundControl(EditorScreen& screen, ControlRow row, QWidget* widget)
    : QObject(&screen), screen_(screen), row_(std::move(row)), widget_(widget) {}

int BoundControl::Value() const {
  Session& session = screen_.session();
  if (const auto* target = std::get_if<ValueTarget>(&row_.binding))
    return GetValue(session.song, session.editor, *target);
  if (const auto* setting = std::get_if<EditorSetting>(&row_.binding))
    return session.editor.*(setting->member);
  if (const auto* custom = std::get_if<CustomValue>(&row_.binding); custom && custom->get)
    return custom->get();
  return 0;
}

void BoundControl::Show() {}

HelpId BoundControl::Store(int value) {
  Session& session = screen_.session();
  if (const auto* target = std::get_if<ValueTarget>(&row_.binding)) {
    const EditReport report = SetValue(session.door, *target, value);
    if (report.message) screen_.Warn(*report.message);
    return row_.help != kHelpNone ? row_.help : report.help;
  }
  if (const auto* setting = std::get_if<EditorSetting>(&row_.binding)) {
    session.editor.*(setting->member) = std::clamp(value, setting->minimum, setting->maximum);
  } else if (const auto* custom = std::get_if<CustomValue>(&row_.binding); custom && custom->set) {
    custom->set(value);
  }
  return row_.help;
}

void BoundControl::AfterChange(HelpId help) {
  Show();
  screen_.ShowHelp(help);
  if (row_.changed)
    row_.changed();
  else
    screen_.ControlChanged();
  screen_.FocusKeyCatcher();
}

}  // namespace sonimox
