// Putting frames loaded from a sample file into an Instrument: the edit side of Load Sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edit/edit_report.h"
#include "edit/song_door.h"

namespace sonimox {

// `frames` (moved in, never copied) become Instrument `instrument`'s own sample, named `name` (cut
// to 191 characters). The Instrument stops sharing, plays the whole new sample (points 0, 0, F) and
// its loop flags are cleared; every Instrument's points are validated (those that share this
// sample stay inside the new frames); the channels are reset. When it is the current Instrument,
// the sample display shows the whole sample and the selections are cleared. One undo step
// ("Load sample"); kHelpSampleLoaded. An index out of range changes nothing. When keeping the old
// frames for the undo would exceed the history's budget, `ask` is asked first (PlanUndo).
EditReport LoadSampleFrames(SongDoor& door, int instrument, std::vector<int16_t> frames, std::string name,
                            const AskYesNo& ask = {});

}  // namespace sonimox
