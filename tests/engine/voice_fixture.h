// A new Song with its default arpeggio tables and an engine on it, for the voice tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/voice.h"

namespace sonimox::testing {

struct VoiceFixture : ::testing::Test {
  Song song;
  PlaybackEngine engine{song};

  VoiceFixture() {
    NewSong(engine);
    InstallDefaultArpeggioTables(song);
  }
  ChannelState& ch(int c = 0) { return engine.channels[size_t(c)]; }
  Instrument& instr(int i = 0) { return song.Instr(i); }
  // Appends copies of the template until the Song holds `count` Instruments.
  void SetInstrumentCount(int count) {
    while (int(song.instruments.size()) < count)
      song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  }
  static Wave Filled(int16_t v) {
    Wave w;
    w.fill(v);
    return w;
  }
};

}  // namespace sonimox::testing
