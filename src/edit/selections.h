// What the editors have chosen to show: choosing is no change of the Song's content and no undo
// step, but the engine reads the choice (pattern play plays the current pattern), so it is made
// under the engine lock.
#pragma once

#include "edit/song_door.h"

namespace sonimox {

// Makes `pattern` the current pattern; an index outside the Song's patterns changes nothing.
// Returns whether `pattern` is current now.
bool SelectPattern(SongDoor& door, int pattern);

// Makes `instrument` the current Instrument, limited to the Song's Instruments (0 when it has
// none). Returns the Instrument now current.
int SelectInstrument(SongDoor& door, int instrument);

}  // namespace sonimox
