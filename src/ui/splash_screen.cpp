// The splash screen, shown once per run over the first song editor.
#include "ui/splash_screen.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/artwork.h"

namespace sonimox {

SplashScreen::SplashScreen(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("splash"));
  setFixedSize(402, 502);
  picture_ = DrawArtwork(QSize(400, 500), QStringLiteral("wave synthesis tracker - click to start"));
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(90, 90, 110));  // the thin border
  p.drawImage(1, 1, picture_);
}

void SplashScreen::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    accept();
    return;
  }
  QDialog::mouseReleaseEvent(event);
}

}  // namespace sonimox
