// Dialog units to pixels (base units 6 x 13): x = dlu * 3 / 2, y = dlu * 13 / 8, and placing
// controls with their identifiers.
#pragma once

#include <QApplication>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

namespace sonimox {

inline constexpr int DluX(int dlu) { return dlu * 3 / 2; }
inline constexpr int DluY(int dlu) { return dlu * 13 / 8; }
static_assert(DluX(412) == 618 && DluY(343) == 557, "a full screen of 412 x 343 units");

inline QRect DluRect(int x, int y, int w, int h) { return QRect(DluX(x), DluY(y), DluX(w), DluY(h)); }

// A place in dialog units: left, top, width and height.
struct Dlu {
  int x = 0, y = 0, w = 0, h = 0;
};

// The dialogs' text font: a sans-serif at 8 points. Liberation Sans (Arial's metrics) comes
// closest to the widths the layouts were drawn for; the desktop's font stands in without it.
inline QFont DialogFont() {
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("Liberation Sans"), font.family()});
  font.setPointSize(8);
  return font;
}

inline QString ControlName(int id) { return QStringLiteral("id%1").arg(id); }

// Creates a control of type W on `parent` at (x, y, w, h) dialog units; `id` 0 means no identifier.
template <class W, class... Args>
W* PlaceControl(QWidget* parent, int id, int x, int y, int w, int h, Args&&... args) {
  W* control = new W(std::forward<Args>(args)..., parent);
  if (id != 0) control->setObjectName(ControlName(id));
  control->setGeometry(DluRect(x, y, w, h));
  return control;
}

}  // namespace sonimox
