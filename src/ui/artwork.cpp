// Drawn pictures: layered waves over a dark gradient.
#include "ui/artwork.h"

#include <cmath>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace sonimox {

namespace {

void DrawWaves(QPainter& p, const QRectF& area, int layers) {
  const QColor colours[] = {QColor(80, 200, 255), QColor(255, 170, 60), QColor(150, 255, 140),
                            QColor(240, 90, 160)};
  for (int layer = 0; layer < layers; ++layer) {
    QPainterPath path;
    // The amplitude shrinks with each layer. For a 35-pixel-high area, layer 0 swings 12.25 pixels
    // and layer 3 swings 5.95.
    const double amp = area.height() * (0.35 - 0.06 * layer);
    // There is one point per pixel column, the right edge included.
    for (int x = 0; x <= int(area.width()); ++x) {
      // t spans one full turn across the width, so layer n's main wave makes n + 1 cycles.
      const double t = x / area.width() * 2 * M_PI;
      double y = std::sin(t * (layer + 1)) + 0.4 * std::sin(t * (3 * layer + 5)) * std::cos(t);
      // The sum can reach 1.4 in magnitude. Peaks beyond 1.2 are flattened, and dividing by 1.2
      // keeps y within −1..1, so a wave never swings past amp.
      y = std::clamp(y, -1.2, 1.2) / 1.2;
      // y is subtracted because screen y grows downward, so positive values are drawn above the
      // centre line.
      const QPointF pt(area.left() + x, area.center().y() - y * amp);
      if (x == 0) path.moveTo(pt); else path.lineTo(pt);
    }
    QColor c = colours[layer % 4];
    // Layers 0 to 3 get alpha 200, 170, 140 and 110; colours repeat after four layers.
    c.setAlpha(200 - 30 * layer);
    p.setPen(QPen(c, 2.0));
    p.drawPath(path);
  }
}

}  // namespace

QImage DrawArtwork(QSize size, const QString& subtitle) {
  // Drawn at the highest pixel density of the screens, so it is sharp on each of them.
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  // The image holds size × ratio pixels, so 90×130 at ratio 2 gives 180×260. Setting the ratio
  // lets the painter keep working in logical coordinates.
  QImage image(size * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, size.height());
  bg.setColorAt(0, QColor(12, 16, 40));
  bg.setColorAt(1, QColor(40, 10, 60));
  p.fillRect(QRect(QPoint(0, 0), size), bg);
  // The wave band starts 5% in, spans 90% of the width, and runs from 45% to 80% of the height.
  const QRectF waves(size.width() * 0.05, size.height() * 0.45, size.width() * 0.9, size.height() * 0.35);
  DrawWaves(p, waves, 4);
  QFont title(QStringLiteral("Liberation Sans"));
  title.setBold(true);
  // The title is a seventh of the width but at least 10 pixels, so a width of 90 gives 12.
  title.setPixelSize(std::max(10, size.width() / 7));
  p.setFont(title);
  p.setPen(QColor(235, 240, 255));
  p.drawText(QRectF(0, size.height() * 0.08, size.width(), size.height() * 0.25), Qt::AlignCenter,
             QStringLiteral("SONIMOX"));
  // An empty subtitle draws nothing here; only the title and the waves remain.
  if (!subtitle.isEmpty()) {
    QFont small(QStringLiteral("Liberation Sans"));
    // A width of 90 gives 3, so the 9-pixel minimum applies.
    small.setPixelSize(std::max(9, size.width() / 28));
    p.setFont(small);
    p.setPen(QColor(170, 180, 220));
    p.drawText(QRectF(0, size.height() * 0.30, size.width(), size.height() * 0.12), Qt::AlignCenter, subtitle);
  }
  return image;
}

QIcon SonimoxIcon() {
  // The 64-pixel design, drawn again at each size a desktop asks for.
  QIcon icon;
  for (int size : {16, 32, 64, 128, 256}) {
    // The image is transparent ARGB so the corners outside the rounded square stay see-through.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling maps the 64-unit design onto each size, for example by 0.25 at 16 pixels.
    p.scale(size / 64.0, size / 64.0);
    p.setBrush(QColor(20, 24, 56));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    DrawWaves(p, QRectF(8, 16, 48, 32), 2);
    // Painting ends before the image is converted into a pixmap.
    p.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace sonimox
