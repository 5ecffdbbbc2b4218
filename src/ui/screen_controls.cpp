// Buttons, labels and drop-down lists of the screens.
#include "ui/screen_controls.h"

#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>

#include "ui/dialog_units.h"

namespace sonimox {

QPushButton* PlaceButton(QWidget* parent, int id, int x, int y, int w, int h, const QString& caption) {
  auto* b = PlaceControl<QPushButton>(parent, id, x, y, w, h, caption);
  // Turning off auto-default keeps a focused button from becoming the dialog's default, so Enter
  // does not press it.
  b->setAutoDefault(false);
  return b;
}

QLabel* PlaceLabel(QWidget* parent, int x, int y, const QString& text) {
  auto* label = new QLabel(text, parent);
  // The label is sized to its text before it is moved, so only its top-left corner is placed and
  // its width follows the text.
  label->adjustSize();
  label->move(DluX(x), DluY(y));
  return label;
}

DropList::DropList(std::function<void()> closed, QWidget* parent, std::function<void()> opening)
    : QComboBox(parent), closed_(std::move(closed)), opening_(std::move(opening)) {
  // The wheel does not take the focus either.
  setFocusPolicy(Qt::StrongFocus);
}

void DropList::showPopup() {
  // The `opening` callback runs before the list appears, so whatever it prepares is already in
  // place when the popup shows; an empty function is skipped.
  if (opening_) opening_();
  QComboBox::showPopup();
}

void DropList::hidePopup() {
  // The base class closes the popup first; `closed` then runs once the list is gone, whether or
  // not a line was chosen.
  QComboBox::hidePopup();
  if (closed_) closed_();
}

void DropList::wheelEvent(QWheelEvent* event) {
  // Without the focus the event is ignored, so it goes on to the parent and the setting stays as
  // it is.
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  QComboBox::wheelEvent(event);
}

DropList* PlaceDropList(QWidget* parent, int id, int x, int y, int w, const QStringList& entries,
                        std::function<void()> closed, std::function<void()> opening) {
  auto* list = new DropList(std::move(closed), parent, std::move(opening));
  // Identifier 0 leaves the list without an object name.
  if (id != 0) list->setObjectName(ControlName(id));
  list->addItems(entries);
  list->setGeometry(DluX(x), DluY(y), DluX(w), DluY(12));
  list->setMaxVisibleItems(16);
  return list;
}

}  // namespace sonimox
