// Choosing the current pattern.
#include "edit/selections.h"

namespace sonimox {

bool SelectPattern(SongDoor& door, int pattern) {
  if (pattern < 0 || pattern >= door.song.PatternCount()) return false;
  EngineLock hold(door.engine.lock);
  door.song.currentPattern = pattern;
  return true;
}

}  // namespace sonimox
