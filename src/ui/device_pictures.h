// Off-screen pictures at the device pixel ratio of the screen they show on, so that they are as
// sharp as the controls around them on a screen of high pixel density (QT_SCALE_FACTOR=2): text and
// fills are drawn at full resolution, and a picture's one-pixel lines stay one logical pixel wide.
// At ratio 1 a picture is what it always was, pixel for pixel.
#pragma once

#include <QImage>

class QWidget;

namespace sonimox {

// A picture of `size` logical pixels at `widget`'s device pixel ratio, filled with `fill`.
QImage DevicePicture(const QWidget* widget, QSize size, QRgb fill);
// Whether `picture` was made for the ratio `widget` shows at now (a window moved to another screen
// changes it).
bool FitsDevice(const QImage& picture, const QWidget* widget);
// Logical pixel (x, y) of `picture` in `colour`: every device pixel it covers. Outside the picture,
// nothing.
void SetLogicalPixel(QImage& picture, int x, int y, QRgb colour);
// Logical columns [left, right) of every row in `colour`.
void FillLogicalColumns(QImage& picture, int left, int right, QRgb colour);
// A line one logical pixel wide from `from` toward `to`, the point `to` itself left out, so that a
// polyline that ends where it began draws every corner once. Clipped to the picture.
void DrawLine(QImage& picture, QPoint from, QPoint to, QRgb colour);
// The logical size of a picture.
QSize LogicalSize(const QImage& picture);

}  // namespace sonimox
