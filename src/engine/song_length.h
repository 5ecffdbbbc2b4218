// How long a Subsong plays from its start position: the sequencer alone (rows, notes and their
// commands, so tempo and groove changes count) run on a copy of the song, without mixing.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace sonimox {

struct SongLength {
  enum class End {
    endPosition,   // play stops at the end position
    loop,          // play jumps back to the loop position (for the loops-th time)
    noStart,       // play cannot start: the start position lies beyond a channel's layout
    loopNotFound,  // at the end position the loop position lies beyond a channel's layout
    never,         // the song position passes the end position without meeting it
    beyondLimit,   // still playing at the frame limit
  };
  End end = End::never;
  // Output frames from the tick that enters the first row to the tick that ends play or jumps
  // back; for beyondLimit the limit.
  int64_t frames = 0;
  bool Ends() const { return end == End::endPosition || end == End::loop; }
  double Seconds() const { return static_cast<double>(frames) / kOutputRate; }
};

inline constexpr int64_t kDayOfFrames = int64_t{kOutputRate} * 86400;

struct SongLengthOptions {
  int loops = 1;                             // until the loops-th jump back to the loop position
  uint16_t tickFrames = kDefaultTickFrames;  // samplesPerTick before play starts (kept for tempo 0)
  int64_t frameLimit = kDayOfFrames;         // measuring stops here
  int soloChannel = -1;                      // the engine's soloChannel
};

// Plays Subsong `subsong` of a copy of `song` until the end position, or until the loops-th jump
// back to the loop position.
SongLength MeasureSongLength(const Song& song, int subsong, const SongLengthOptions& options = {});

}  // namespace sonimox
