// The KeyCatcher: a tiny child window that holds the keyboard focus of a screen and swallows
// every key, so the dialog's own keys (Enter, Escape, Tab, arrows) do nothing while it has the
// focus. The screen has already received the key through the keyboard filter.
#pragma once

#include <QWidget>

namespace sonimox {

class KeyCatcher : public QWidget {
  Q_OBJECT
 public:
  explicit KeyCatcher(QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent*) override {}
};

}  // namespace sonimox
