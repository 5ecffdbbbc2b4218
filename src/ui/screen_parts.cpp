// The processor meter, the corner picture, the instrument list and the file command's hold.
#include "ui/screen_parts.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>

#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/song_text_qt.h"

namespace sonimox {

int CpuMeterValue(const std::array<int, 16>& history) {
  // The sum is kept in 16 bits on purpose, so a total above 32767 wraps; sixteen periods of 50 add
  // up to 800, and 800 >> 4 gives 50.
  int16_t sum = 0;
  for (int v : history) sum = int16_t(sum + v);
  return sum >> 4;
}

CpuMeter::CpuMeter(QWidget* screen, int barId, Dlu bar) : QObject(screen) {
  // The number's label takes the identifier just before the bar's; it starts 17 units left of the
  // bar and is 16 wide, leaving one unit of gap.
  text_ = PlaceControl<QLabel>(screen, barId - 1, bar.x - 17, bar.y, 16, 8, QStringLiteral("0"));
  bar_ = PlaceControl<QProgressBar>(screen, barId, bar.x, bar.y, bar.w, bar.h);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
}

void CpuMeter::Show(const std::array<int, 16>& history) {
  const int load = CpuMeterValue(history);
  text_->setText(QString::number(load));
  // The number shows the load as computed, while only the bar is limited to 0..100.
  bar_->setValue(std::clamp(load, 0, 100));  // a progress bar keeps its position within its range
}

void PlaceArtwork(QWidget* screen, Dlu place) {
  auto* picture = new QLabel(screen);
  // The picture is drawn at the pixel size of `place`; adjustSize then fits the label to the
  // pixmap.
  picture->setPixmap(QPixmap::fromImage(DrawArtwork(QSize(DluX(place.w), DluY(place.h)), QString())));
  picture->move(DluX(place.x), DluY(place.y));
  picture->adjustSize();
}

QStringList InstrumentNames(const Song& song) {
  QStringList names;
  // Numbering starts at 1, so index 0 is listed as "1:name".
  for (int i = 0; i < song.InstrumentCount(); ++i)
    names << QStringLiteral("%1:%2").arg(i + 1).arg(ShownText(song.Instr(i).name));
  return names;
}

void FillInstrumentList(QComboBox* list, const Song& song, const QStringList& first) {
  // Signals stay blocked until the function returns, so clear() and addItems() fire no
  // index-change handlers.
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItems(first);
  list->addItems(InstrumentNames(song));
}

// The lock is taken in the initializer, before the output is cleared, and is held until the hold
// is destroyed.
FileCommandHold::FileCommandHold(Session& session) : hold_(session.engine.lock) {
  session.sound().Clear();
}

QString FirstDroppedFile(const QMimeData* data, const std::function<bool(const std::string& path)>& takes) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    // Only local files are checked, in drop order, and the first path that `takes` accepts wins.
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (takes(path.toStdString())) return path;
  }
  return {};
}

}  // namespace sonimox
