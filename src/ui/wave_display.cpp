// The wave display: composed in an off-screen picture, copied to the window in one step.
#include "ui/wave_display.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "edit/wave_ops.h"
#include "ui/device_pictures.h"
#include "ui/dialog_units.h"

namespace sonimox {

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

}  // namespace

QRect WaveDisplayGeometry(bool largeFonts) {
  const QPoint client = largeFonts ? QPoint(490, 70) : QPoint(340, 40);
  return QRect(client - QPoint(kWaveDisplayFrame, kWaveDisplayFrame),
               QSize(kWaveDisplaySize + 2 * kWaveDisplayFrame, kWaveDisplaySize + 2 * kWaveDisplayFrame));
}

WaveDisplay::WaveDisplay(SongDoor& door, bool largeFonts, QWidget* parent) : QFrame(parent), door_(door) {
  setObjectName(ControlName(kWaveDisplayId));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(kWaveDisplayFrame);
  setGeometry(WaveDisplayGeometry(largeFonts));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);  // the keyboard focus stays with the screen's KeyCatcher
  picture_ = DevicePicture(this, {kWaveDisplaySize, kWaveDisplaySize}, kBlack);
}

WaveDisplay::~WaveDisplay() {
  if (drawing()) Release();
}

Wave WaveDisplay::SourceWave() const {
  const Song& song = door_.song;
  const PlaybackEngine& engine = door_.engine;
  const int wave = door_.editor.currentWave;
  Wave out{};
  if (wave < 0 || wave >= kWaves) return out;
  // The working waves belong to the audio thread: one copy under the lock.
  EngineLock hold(door_.engine.lock);
  const int instrument = song.currentInstrument;
  if (instrument < 0 || instrument >= song.InstrumentCount()) return out;
  const int channel = engine.lastNoteChannel;
  if (channel >= 0 && channel < kChannels && engine.channels[size_t(channel)].instrument == instrument)
    out = engine.channels[size_t(channel)].workWaves[size_t(wave)];
  else
    out = song.Instr(instrument).waves[size_t(wave)];
  return out;
}

void WaveDisplay::Refresh(bool full) {
  const Wave wave = SourceWave();
  if (!FitsDevice(picture_, this)) {
    picture_ = DevicePicture(this, {kWaveDisplaySize, kWaveDisplaySize}, kBlack);
    full = true;
  }
  if (full) picture_.fill(kBlack);
  bool changed = full;
  for (int x = 0; x < kWaveDisplaySize; ++x) {
    const int row = WaveRow(wave[size_t(x)]);
    const int drawn = drawnRows_[size_t(x)];
    if (!full && row == drawn) continue;
    SetLogicalPixel(picture_, x, drawn, kBlack);
    SetLogicalPixel(picture_, x, row, kWhite);
    drawnRows_[size_t(x)] = uint8_t(row);
    changed = true;
  }
  if (changed) update(contentsRect());
}

void WaveDisplay::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  Refresh(true);  // the window's first picture draws every column
}

void WaveDisplay::paintEvent(QPaintEvent* event) {
  if (!FitsDevice(picture_, this)) Refresh(true);  // moved to a screen of another pixel density
  QFrame::paintEvent(event);  // the frame
  QPainter p(this);
  p.drawImage(contentsRect().topLeft(), picture_);
}

QPoint WaveDisplay::ClientPoint(const QPointF& widgetPoint) const {
  const QPoint p = widgetPoint.toPoint();
  return p - contentsRect().topLeft();
}

void WaveDisplay::SetPoint(int x, int y) {
  if (x < 0 || x >= kWaveDisplaySize) return;
  SetWavePoint(door_, x, WavePointValue(std::clamp(y, 0, kWaveDisplaySize - 1)));
}

void WaveDisplay::PressAt(QPoint client) {
  BeginWaveStroke(door_);
  SetPoint(client.x(), client.y());
  Refresh(false);
  last_ = client;
}

void WaveDisplay::MoveTo(QPoint client) {
  const int x = client.x(), y = client.y();
  if (!drawing()) {
    SetPoint(x, y);
  } else {
    // The line from x back toward the last point, that point itself left out; a move within one
    // column sets nothing. Every column is set once, so only those inside the display are walked.
    const int xr = last_.x(), yr = last_.y();
    const int from = std::max(x < xr ? x : xr + 1, 0);
    const int to = std::min(x < xr ? xr - 1 : x, kWaveDisplaySize - 1);
    for (int f = from; f <= to; ++f)
      SetPoint(f, int(y + (int64_t(f - x) * (yr - y)) / (xr - x)));  // the division truncates
  }
  last_ = client;
  Refresh(false);
}

void WaveDisplay::Release() {
  last_ = QPoint(-1, -1);
  const EditReport report = EndWaveStroke(door_);
  emit strokeEnded(report.changed);
}

void WaveDisplay::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) PressAt(ClientPoint(event->position()));
  // Qt keeps sending the moves and the release here until the button is up (the capture).
  event->accept();
}

void WaveDisplay::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) MoveTo(ClientPoint(event->position()));
}

void WaveDisplay::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && drawing()) Release();
}

}  // namespace sonimox
