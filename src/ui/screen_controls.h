// The plain controls the screens build from their tables: push buttons, labels and drop-down lists,
// placed in dialog units and named by their identifiers.
#pragma once

#include <functional>

#include <QComboBox>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QWidget;

namespace sonimox {

// A push button that Enter does not press (no dialog default).
QPushButton* PlaceButton(QWidget* parent, int id, int x, int y, int w, int h, const QString& caption);
// A label with its top-left corner at (x, y), as wide as its text.
QLabel* PlaceLabel(QWidget* parent, int x, int y, const QString& text);

// A drop-down list that calls `closed` whenever its list closes (the screens give the focus back
// to their KeyCatcher, with or without a choice), and `opening` (when given) before it opens. A
// closed list that does not hold the focus ignores the mouse wheel, so turning the wheel over a
// screen never changes a setting by chance.
class DropList : public QComboBox {
 public:
  DropList(std::function<void()> closed, QWidget* parent, std::function<void()> opening = {});
  void showPopup() override;
  void hidePopup() override;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  std::function<void()> closed_;
  std::function<void()> opening_;
};

// A DropList of `entries` at (x, y), w wide, showing up to 16 lines when open.
DropList* PlaceDropList(QWidget* parent, int id, int x, int y, int w, const QStringList& entries,
                        std::function<void()> closed, std::function<void()> opening = {});

}  // namespace sonimox
