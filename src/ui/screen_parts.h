// Pieces several screens share: the processor meter, the program's picture in the corner, the
// "n:name" instrument list, and the hold around a file command.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <QObject>
#include <QStringList>

#include "edit/session.h"
#include "ui/dialog_units.h"

class QComboBox;
class QMimeData;
class QLabel;
class QProgressBar;
class QWidget;

namespace sonimox {

// The processor meter's number: the mean of the 16 most recent periods' render times (percent),
// summed in 16 bits and shifted down by 4 as the meter always did.
int CpuMeterValue(const std::array<int, 16>& history);

// The processor meter: a bar (identifier `barId`) at `bar`, with its number (identifier barId - 1)
// in the 16 units left of it.
class CpuMeter : public QObject {
  Q_OBJECT
 public:
  CpuMeter(QWidget* screen, int barId, Dlu bar);
  void Show(const std::array<int, 16>& history);

 private:
  QLabel* text_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

// The program's picture, made to fit `place`.
void PlaceArtwork(QWidget* screen, Dlu place);

// The Instruments as the lists name them, "1:name" … in order.
QStringList InstrumentNames(const Song& song);
// Refills `list` with `first` lines (none, or "0:No Instr.Init") and the Instruments' names, without
// a signal; the chosen line is left to the caller.
void FillInstrumentList(QComboBox* list, const Song& song, const QStringList& first = {});

// The first local file among the URLs dropped with `data` whose name `takes` accepts; empty when
// there is none.
QString FirstDroppedFile(const QMimeData* data, const std::function<bool(const std::string& path)>& takes);

// Held around a file command: the engine lock, so that the timer renders nothing while a file
// dialog is open or a file is read, and a silent output, so that nothing repeats from the sound
// buffer meanwhile.
class FileCommandHold {
 public:
  explicit FileCommandHold(Session& session);
  FileCommandHold(const FileCommandHold&) = delete;
  FileCommandHold& operator=(const FileCommandHold&) = delete;

 private:
  EngineLock hold_;
};

}  // namespace sonimox
