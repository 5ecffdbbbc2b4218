// sonimox-cli info: what a song holds, as text or JSON.
#pragma once

#include <cstdint>
#include <string>

#include "model/song.h"

namespace sonimox::cli {

// How long a Subsong plays from its start position.
struct PlayLength {
  enum class Until {
    endPosition,  // play stops at the end position
    loop,         // play jumps to the loop position (the first loop)
    never,        // the end position is never reached
    noStart,      // play cannot start (the start position lies beyond a channel's layout)
  };
  Until until = Until::never;
  int64_t frames = 0;  // output frames from the first row's tick to the end or first loop
  double Seconds() const { return static_cast<double>(frames) / 44100.0; }
};

// Plays Subsong `subsong` (0-based) of a copy of the song through the sequencer, notes and
// commands included (tempo changes count), without mixing.
PlayLength MeasurePlayLength(const Song& song, int subsong);

std::string SongInfoText(const Song& song, const std::string& path);
std::string SongInfoJson(const Song& song, const std::string& path);

}  // namespace sonimox::cli
