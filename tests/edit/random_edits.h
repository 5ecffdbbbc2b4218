// Random edits through the door, as the screens make them: each an operation with the editor state
// it runs in. The undo sequence test replays them; the concurrency soak applies them while the
// audio timer renders and MIDI events arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "edit/layout_selection.h"
#include "edit/song_door.h"

namespace sonimox::test {

// Everything outside the Song that an operation reads.
struct EditContext {
  int subsong = 0, pattern = 0, instrument = 0, wave = 0, effect = 0;
  LayoutPoint songCursor;
  int snapValue = 64, layoutScroll = 0, newPatternLength = 64, entryInstrument = 0;
  int copyFrom = 0;  // the pattern copied before a paste
  SampleSelection selection;
  int mixPercent = 50, amplifyPercent = 100, crossfadeFrames = 500;
};

// An operation on the door's Song. Replayed on another door from the same Song and context, it
// makes the same change.
using EditOp = std::function<void(SongDoor&)>;

struct RandomEdit {
  EditContext context;
  EditOp op;
};

// The kinds of operation MakeRandomEdit knows: 0 .. kRandomEditKinds - 1.
inline constexpr int kRandomEditKinds = 47;

// Draws a context for the Song as it is and an operation of kind `which`; `pick(lo, hi)` gives a
// number from lo to hi.
RandomEdit MakeRandomEdit(int which, const Song& song, const std::function<int(int, int)>& pick);

// Makes the context the editors' state and the Song's current selections (under the engine lock).
void ApplyContext(SongDoor& door, const EditContext& c);

// What every edit keeps: the Song's invariants, every Instrument's points inside the sample it
// plays (no voice reads past an end), no Subsong looping at its end position. Empty when all hold,
// otherwise what broke. Call with the engine lock held.
std::string CheckEditedSong(const Song& song);

// Frames made from two numbers, the same in a live session and its replay.
std::vector<int16_t> SeededFrames(int seed, size_t count);

}  // namespace sonimox::test
