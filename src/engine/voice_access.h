// Lookups shared by the voice code: a channel's Instrument, checked against the Song's arrays.
#pragma once

#include "engine/engine.h"

namespace sonimox::voice {

// Instruments that both the header count and the array hold.
inline int UsableInstrumentCount(const Song& song) {
  const int held = static_cast<int>(song.instruments.size());
  return song.InstrumentCount() < held ? song.InstrumentCount() : held;
}

// The Instrument a channel plays, or nullptr for none (or an index the Song no longer holds).
inline Instrument* ChannelInstrument(PlaybackEngine& engine, const ChannelState& ch) {
  if (ch.instrument < 0 || ch.instrument >= UsableInstrumentCount(engine.song)) return nullptr;
  return &engine.song.Instr(ch.instrument);
}

inline bool ValidChannel(int channel) {
  return channel >= 0 && channel < kChannels;
}

}  // namespace sonimox::voice
