// The tracker's pictures (splash, about box, window icon), drawn rather than shipped as bitmaps.
#pragma once

#include <QIcon>
#include <QImage>

namespace sonimox {

// A dark panel with the program's name and a few overlaid waves; `subtitle` under the name.
QImage DrawArtwork(QSize size, const QString& subtitle);
QIcon SonimoxIcon();

}  // namespace sonimox
