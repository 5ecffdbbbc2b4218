// Pictures at the device pixel ratio.
#include "ui/device_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QWidget>

namespace sonimox {

namespace {

// The device pixels [first, last) that logical pixel v covers at `ratio`.
std::pair<int, int> DeviceSpan(int v, qreal ratio) {
  // At ratio 1.5, pixel 0 covers [0,1), pixel 1 covers [1,3) and pixel 2 covers [3,4);
  // neighbouring spans meet exactly, so filled pixels leave no gaps.
  return {int(std::floor(v * ratio)), int(std::floor((v + 1) * ratio))};
}

}  // namespace

QImage DevicePicture(const QWidget* widget, QSize size, QRgb fill) {
  // Without a widget the picture is made at ratio 1.
  const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
  // The size is scaled to device pixels, and setDevicePixelRatio keeps the logical size at what
  // the caller asked for.
  QImage picture(size * ratio, QImage::Format_RGB32);
  picture.setDevicePixelRatio(ratio);
  picture.fill(fill);
  return picture;
}

bool FitsDevice(const QImage& picture, const QWidget* widget) {
  return widget && picture.devicePixelRatio() == widget->devicePixelRatioF();
}

QSize LogicalSize(const QImage& picture) {
  return picture.deviceIndependentSize().toSize();
}

void SetLogicalPixel(QImage& picture, int x, int y, QRgb colour) {
  const qreal ratio = picture.devicePixelRatio();
  // At ratio 1 a logical pixel is one device pixel, drawn with setPixel after a bounds check.
  if (ratio == 1.0) {
    if (picture.rect().contains(x, y)) picture.setPixel(x, y, colour);
    return;
  }
  // Negative coordinates are dropped before mapping; the loops below clip the far edges.
  if (x < 0 || y < 0) return;
  const auto [x0, x1] = DeviceSpan(x, ratio);
  const auto [y0, y1] = DeviceSpan(y, ratio);
  for (int dy = y0; dy < y1 && dy < picture.height(); ++dy) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(dy));
    for (int dx = x0; dx < x1 && dx < picture.width(); ++dx) line[dx] = colour;
  }
}

void FillLogicalColumns(QImage& picture, int left, int right, QRgb colour) {
  const qreal ratio = picture.devicePixelRatio();
  const int from = std::max(0, DeviceSpan(left, ratio).first);
  // The end of column right - 1's span is the exclusive device bound; an empty or reversed range
  // leaves from >= to and nothing is drawn.
  const int to = std::min(picture.width(), DeviceSpan(right - 1, ratio).second);
  for (int y = 0; y < picture.height() && from < to; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    std::fill(line + from, line + to, colour);
  }
}

// Bresenham's line: the error term decides whether x, y or both advance. The loop stops on
// reaching `to` without drawing it, so from == to draws nothing.
void DrawLine(QImage& picture, QPoint from, QPoint to, QRgb colour) {
  int x = from.x(), y = from.y();
  const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
  const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
  int error = dx + dy;
  while (x != to.x() || y != to.y()) {
    SetLogicalPixel(picture, x, y, colour);
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

}  // namespace sonimox
