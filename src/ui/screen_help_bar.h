// The help bar as a screen shows it: the bar's picture at the top of the screen, moved on by a 50 ms
// timer, composed at the screen's pixel density and drawn over the screen's own picture.
#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>

class QPainter;
class QWidget;

namespace sonimox {

struct AppContext;

class ScreenHelpBar : public QObject {
  Q_OBJECT
 public:
  ScreenHelpBar(QWidget* screen, AppContext& ctx);

  void Start() { timer_.start(); }
  void Stop() { timer_.stop(); }
  // Advances the bar one step (the timer calls it with force false) and repaints its area.
  void Tick(bool force);
  // Draws the bar as it stands when `dirty` touches it: repaints (the ruler's, a focus change) do
  // not move it on.
  void Paint(QPainter& painter, const QRect& dirty);
  const QImage& image() const { return image_; }

 private:
  QWidget* screen_;
  AppContext& ctx_;
  QTimer timer_;
  QImage image_;
};

}  // namespace sonimox
