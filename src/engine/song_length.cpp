// The length of a Subsong's play, measured by the sequencer alone.
#include "engine/song_length.h"

#include <algorithm>

#include "engine/voice.h"

namespace sonimox {

SongLength MeasureSongLength(const Song& original, int subsong, const SongLengthOptions& options) {
  Song song = CopySong(original);  // commands change Instruments and tempo as they play
  PlaybackEngine engine(song);
  engine.random.Seed(1);
  engine.samplesPerTick = options.tickFrames;
  engine.soloChannel = options.soloChannel;
  SongLength len;
  if (!StartSongPlay(engine, subsong)) {
    len.end = SongLength::End::noStart;
    return len;
  }
  const Subsong& sub = song.subsongs[size_t(subsong)];
  const int64_t endRow = int64_t{sub.endBar} * kPatternRows + sub.endRow;
  int jumps = 0;
  for (;;) {
    // The position only grows between jumps, and play jumps or stops only at the end position.
    if (int64_t{engine.songBar} * kPatternRows + engine.songRow >= endRow) {
      len.end = SongLength::End::never;
      return len;
    }
    if (len.frames >= options.frameLimit) {
      len.frames = options.frameLimit;
      len.end = SongLength::End::beyondLimit;
      return len;
    }
    const bool entersEnd = !engine.paused && engine.tickCountdown == 1 &&
                           int64_t{engine.songBar} * kPatternRows + engine.songRow + 1 == endRow;
    if (entersEnd && !sub.songLoop) {
      len.end = SongLength::End::endPosition;
      return len;
    }
    AdvanceRow(engine);
    if (entersEnd) {
      if (!engine.playing) {
        len.end = SongLength::End::loopNotFound;
        return len;
      }
      if (++jumps >= options.loops) {
        len.end = SongLength::End::loop;
        return len;
      }
    }
    // The gap to the next tick is the tick length in force before this tick's commands run.
    len.frames += engine.samplesPerTick;
    for (int c = 0; c < std::min(engine.channelsInUse, kChannels); ++c) TriggerRow(engine, c);
  }
}

}  // namespace sonimox
