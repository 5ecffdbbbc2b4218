// Choosing the current pattern and the current Instrument.
#include "edit/selections.h"

#include <algorithm>

namespace sonimox {

bool SelectPattern(SongDoor& door, int pattern) {
  if (pattern < 0 || pattern >= door.song.PatternCount()) return false;
  EngineLock hold(door.engine.lock);
  door.song.currentPattern = pattern;
  return true;
}

int SelectInstrument(SongDoor& door, int instrument) {
  EngineLock hold(door.engine.lock);
  // With 5 Instruments, 9 becomes 4 and -2 becomes 0; with none, std::max keeps the upper bound at
  // 0, so the current Instrument becomes 0.
  door.song.currentInstrument = std::clamp(instrument, 0, std::max(0, door.song.InstrumentCount() - 1));
  return door.song.currentInstrument;
}

}  // namespace sonimox
