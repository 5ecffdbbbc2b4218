// The wave effects of one tick for every channel, run slot by slot.
#pragma once

#include <array>

#include "engine/engine.h"

namespace sonimox {

namespace effects {
class StateVariableLanes;
}

// EngineTick adds each channel when applyWaveEffects would run for it and runs the batch once the
// channels are done: each channel's slots in their order, the filters and in-place averagers of
// several channels side by side in vector lanes (whatever slot each is in: a channel waits at its
// next such slot until lanes of that kind run). The results are those of applyWaveEffects at the
// moment each channel was added:
// - the channel's four EffectSlots are copied then, so a later channel's CHNG command, which
//   writes into an Instrument two channels may share, reaches them only from the next tick on;
// - the effects of a channel read and write nothing but that channel's waves and effect states,
//   which only its own note-on touches, and that runs before it is added;
// - the random numbers of METALNOISE are taken from the places in the random sequence that the
//   channel-by-channel order gives them, and the source ends where that order leaves it.
class EffectBatch {
 public:
  // For a channel that has an Instrument, after its modulation; does nothing otherwise.
  void Add(PlaybackEngine& engine, int channel);
  // Runs the effects of the channels added, then empties the batch.
  void Run(PlaybackEngine& engine);
  bool Empty() const { return count_ == 0; }

 private:
  struct Job {
    int channel;
    std::array<EffectSlot, kEffectSlots> slots;
  };
  static int ChainStateVariableFilters(const Job& job, ChannelState& ch, int k,
                                       effects::StateVariableLanes& filters);
  int count_ = 0;
  std::array<Job, kChannels> jobs_;
};

}  // namespace sonimox
