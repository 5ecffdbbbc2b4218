// The KeyCatcher: identifier 12 at (20, 20), 2 x 2 pixels, draws nothing.
#include "ui/key_catcher.h"

#include <QKeyEvent>

namespace sonimox {

KeyCatcher::KeyCatcher(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("id12"));
  // Qt gives the focus only to a shown widget: the catcher is shown, but 2 x 2 pixels that
  // draw nothing.
  setGeometry(20, 20, 2, 2);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
}

bool KeyCatcher::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // Tab and Backtab would otherwise move the focus before keyPressEvent is reached.
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();  // no shortcut of the dialog takes a key meant for the screen
    return true;
  }
  return QWidget::event(event);
}

void KeyCatcher::keyPressEvent(QKeyEvent* event) { event->accept(); }
void KeyCatcher::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

}  // namespace sonimox
