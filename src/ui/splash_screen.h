// The splash screen: a 402 x 502 picture that closes when the left button is released over it.
#pragma once

#include <QDialog>
#include <QImage>

namespace sonimox {

class SplashScreen : public QDialog {
  Q_OBJECT
 public:
  explicit SplashScreen(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace sonimox
