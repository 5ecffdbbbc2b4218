// The help bar's picture on a screen and its timer.
#include "ui/screen_help_bar.h"

#include <QPainter>
#include <QWidget>

#include "ui/app_context.h"
#include "ui/device_pictures.h"

namespace sonimox {

ScreenHelpBar::ScreenHelpBar(QWidget* screen, AppContext& ctx) : QObject(screen), screen_(screen), ctx_(ctx) {
  image_ = DevicePicture(screen, HelpBarArea(ctx.shell.largeFonts).size(), 0xFFFFFFFF);
  timer_.setInterval(50);
  timer_.setObjectName(QStringLiteral("timer999"));
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(false); });
}

void ScreenHelpBar::Tick(bool force) {
  if (ctx_.helpBar.Tick(force, ctx_.settings.helpBarDisabled != 0, image_) && !force)
    screen_->update(HelpBarArea(ctx_.shell.largeFonts));
}

void ScreenHelpBar::Paint(QPainter& painter, const QRect& dirty) {
  // On a screen of another pixel density the bar is composed again at its ratio.
  if (!FitsDevice(image_, screen_))
    image_ = DevicePicture(screen_, HelpBarArea(ctx_.shell.largeFonts).size(), 0xFFFFFFFF);
  const QRect bar = HelpBarArea(ctx_.shell.largeFonts);
  if (!dirty.intersects(bar)) return;
  ctx_.helpBar.Redraw(ctx_.settings.helpBarDisabled != 0, image_);
  painter.drawImage(bar.topLeft(), image_);
}

}  // namespace sonimox
