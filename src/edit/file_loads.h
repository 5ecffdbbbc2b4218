// Loading a pattern, instrument or waveform file into the Song. The readers in files/ parse the
// file; these put what they read into the Song, each as one undo step. The screen shows the
// reader's message when reading failed and calls these only with what was read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/edit_report.h"
#include "edit/pattern_ops.h"
#include "edit/song_door.h"

namespace sonimox {

// The pattern editor's Load: appends the pattern at the end of the list (the layout does not play
// it until it is inserted) and makes it current; help 14. `cells` holds one pattern's 64 cells,
// taken as they are.
PatternReport AddLoadedPattern(SongDoor& door, std::vector<PatternCell> cells, std::string name);

// The instrument editor's Load Instr: appends the Instrument at the end of the list (instrument
// numbers in the patterns keep their meaning) and makes it current; help 86. Also used for an
// Instrument read without its sample frames (the reader's kInstrumentNoSampleMemory). A
// `sharedSample` that names no Instrument with a sample in this Song is cleared, with a note.
EditReport AddLoadedInstrument(SongDoor& door, std::unique_ptr<Instrument> instrument);

// The instrument editor's waveform Load: wave `currentWave` of Instrument `currentInstrument`
// becomes `wave` and is published to the channel of the last note (also after a read that failed
// part way, with the points it did read); help 85.
EditReport SetWaveFromFile(SongDoor& door, const Wave& wave);

}  // namespace sonimox
