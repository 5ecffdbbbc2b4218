// The value field: its three buttons, reading and changing the number it is bound to.
#include "ui/value_field.h"

#include <algorithm>
#include <climits>

#include <QPushButton>

#include "ui/editor_screen.h"
#include "ui/prompts.h"
#include "ui/screen_controls.h"

namespace sonimox {

ValueField::ValueField(EditorScreen& screen, ValueFieldSpec spec)
    : QObject(&screen), screen_(screen), spec_(std::move(spec)) {
  const FieldPlace& p = spec_.place;
  minus_ = PlaceButton(&screen, spec_.minusId, p.x, p.y, 11, p.height, QStringLiteral("-"));
  value_ = PlaceButton(&screen, spec_.valueId, p.x + 10, p.y, p.valueWidth, p.height, QString());
  plus_ =
      PlaceButton(&screen, spec_.plusId, p.x + 10 + p.valueWidth - 1, p.y, 11, p.height, QStringLiteral("+"));
  for (QPushButton* b : {minus_, value_, plus_}) b->setFlat(true);
  minus_->setProperty(kStepButtonProperty, true);
  plus_->setProperty(kStepButtonProperty, true);
  connect(minus_, &QPushButton::clicked, this, [this] { StepBy(-1); });
  connect(plus_, &QPushButton::clicked, this, [this] { StepBy(+1); });
  connect(value_, &QPushButton::clicked, this, &ValueField::Enter);
  if (spec_.toolTip)
    for (int id : {spec_.valueId, spec_.minusId, spec_.plusId}) screen.SetToolTipText(id, spec_.toolTip);
  Show();
}

int ValueField::Value() const {
  const AppContext& ctx = screen_.context();
  if (const auto* target = std::get_if<ValueTarget>(&spec_.source))
    return GetValue(ctx.session.song, ctx.session.editor, *target);
  if (const auto* setting = std::get_if<EditorSetting>(&spec_.source)) return ctx.session.editor.*(setting->member);
  const auto& custom = std::get<CustomValue>(spec_.source);
  return custom.get ? custom.get() : 0;
}

void ValueField::Show() {
  value_->setText(QString::number(Value() + (spec_.shownPlusOne ? 1 : 0)));
}

int ValueField::Help() const {
  if (spec_.help >= 0) return spec_.help;
  if (const auto* target = std::get_if<ValueTarget>(&spec_.source)) return InfoOf(target->field).help;
  return -1;
}

void ValueField::StepBy(int direction) {
  AppContext& ctx = screen_.context();
  direction = direction < 0 ? -1 : 1;
  int help = spec_.help;
  if (const auto* target = std::get_if<ValueTarget>(&spec_.source)) {
    const EditReport report = StepValue(ctx.session.door, *target, direction);
    if (help < 0) help = report.help;
    if (report.message) screen_.Warn(*report.message);
  } else if (const auto* setting = std::get_if<EditorSetting>(&spec_.source)) {
    int& value = ctx.session.editor.*(setting->member);
    value = std::clamp(value + direction * setting->step, setting->minimum, setting->maximum);
  } else if (const auto& custom = std::get<CustomValue>(spec_.source); custom.step) {
    custom.step(direction);
  }
  AfterChange(direction < 0 && spec_.minusShowsNoHelp ? -1 : help);
}

void ValueField::Enter() {
  AppContext& ctx = screen_.context();
  ctx.session.door.history.BreakRun();  // a typed value is a step of its own
  const bool helpFirst = spec_.popupHelp == PopupHelp::beforePopup;
  if (helpFirst) screen_.ShowHelp(Help());
  const ValueEntry entry = ctx.prompts->EnterValue(&screen_);
  if (!entry.accepted) {
    screen_.FocusKeyCatcher();
    return;
  }
  const int64_t typed = int64_t(entry.value) - (spec_.shownPlusOne ? 1 : 0);
  const int help = Store(int(std::clamp<int64_t>(typed, INT_MIN, INT_MAX)));
  AfterChange(helpFirst ? -1 : help);
}

int ValueField::Store(int value) {
  AppContext& ctx = screen_.context();
  if (const auto* target = std::get_if<ValueTarget>(&spec_.source)) {
    const EditReport report = SetValue(ctx.session.door, *target, value);
    if (report.message) screen_.Warn(*report.message);
    return spec_.help >= 0 ? spec_.help : report.help;
  }
  if (const auto* setting = std::get_if<EditorSetting>(&spec_.source)) {
    ctx.session.editor.*(setting->member) = std::clamp(value, setting->minimum, setting->maximum);
  } else if (const auto& custom = std::get<CustomValue>(spec_.source); custom.set) {
    custom.set(value);
  }
  return spec_.help;
}

void ValueField::AfterChange(int help) {
  Show();
  screen_.ShowHelp(help);
  if (spec_.changed) spec_.changed();
  screen_.FocusKeyCatcher();
}

void ValueField::SetEnabled(bool on) {
  for (QPushButton* b : {minus_, value_, plus_}) b->setEnabled(on);
}

}  // namespace sonimox
