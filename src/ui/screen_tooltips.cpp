// A screen's tooltips by control identifier.
#include "ui/screen_tooltips.h"

#include <QString>
#include <QWidget>

namespace sonimox {

const char* ScreenToolTips::Text(int id) const {
  // Identifier 0 never yields a text, even when one was set for it.
  if (id == 0) return nullptr;
  const auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : it->second;
}

void ScreenToolTips::Enable(QWidget* screen, bool on) {
  enabled_ = on;
  for (QWidget* w : screen->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    // Only controls named "id" followed by a number are matched; a suffix that does not parse is
    // skipped.
    if (!name.startsWith(QLatin1String("id"))) continue;
    bool ok = false;
    const int id = name.mid(2).toInt(&ok);
    const char* text = ok ? Text(id) : nullptr;
    // Controls with no text are left untouched, and turning help off sets an empty tooltip.
    if (text) w->setToolTip(on ? QString::fromLatin1(text) : QString());
  }
}

}  // namespace sonimox
