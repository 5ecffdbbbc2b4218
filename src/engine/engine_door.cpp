// The engine's door: live notes, the transport's stop that keeps the position, the pattern row.
#include "engine/engine_door.h"

#include <algorithm>

#include "engine/voice.h"

namespace sonimox {

int PlayLiveNote(PlaybackEngine& engine, bool polyphonicKeyboard, int instrument, int note) {
  EngineLock hold(engine.lock);
  // The counter moves on every call, even when note is negative, so a key that plays no note still
  // shifts the channel of the next live note.
  const int channel = AdvanceLiveNoteChannel(engine, polyphonicKeyboard);
  if (note >= 0) LiveNoteOn(engine, channel, instrument, note);
  return channel;
}

void SilenceVoices(PlaybackEngine& engine) {
  EngineLock hold(engine.lock);
  ResetChannels(engine);
}

void StopKeepingPosition(PlaybackEngine& engine) {
  EngineLock hold(engine.lock);
  // Only the two play flags change: paused, songBar and songRow keep their values.
  engine.playing = false;
  engine.patternMode = false;
}

int PatternRow(PlaybackEngine& engine) {
  EngineLock hold(engine.lock);
  // The clamp keeps the result in 0..63 whatever patternRow holds.
  return std::clamp(engine.patternRow, 0, kPatternRows - 1);
}

void SetPatternRow(PlaybackEngine& engine, int row) {
  EngineLock hold(engine.lock);
  engine.patternRow = std::clamp(row, 0, kPatternRows - 1);
}

void StepPatternRow(PlaybackEngine& engine, int delta) {
  EngineLock hold(engine.lock);
  // Adding kPatternRows after the first remainder brings a negative sum back into range: row 2
  // with delta -5 gives (-3 % 64 + 64) % 64 = 61.
  engine.patternRow = ((engine.patternRow + delta) % kPatternRows + kPatternRows) % kPatternRows;
}

void MovePatternRowWithin(PlaybackEngine& engine, int delta) {
  EngineLock hold(engine.lock);
  engine.patternRow = std::clamp(engine.patternRow + delta, 0, kPatternRows - 1);
}

void FollowPatternRows(PlaybackEngine& engine, std::function<void(int row)> listener) {
  EngineLock hold(engine.lock);
  // Assigned under the engine lock, the lock the mixer holds while it ticks the engine.
  engine.onPatternRow = std::move(listener);
}

void SetChannelsInUse(PlaybackEngine& engine, int count) {
  EngineLock hold(engine.lock);
  // With 0, the mixer fills its output with silence and never calls EngineTick.
  engine.channelsInUse = std::clamp(count, 0, kChannels);
}

void SetSongPosition(PlaybackEngine& engine, int bar, int row) {
  EngineLock hold(engine.lock);
  engine.songBar = bar;
  engine.songRow = row;
}

}  // namespace sonimox
