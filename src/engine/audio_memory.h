// The memory the audio timer reads and writes while it renders, so that the platform can keep it
// resident: a page fault there on a busy machine costs a period.
#pragma once

#include <vector>

#include "engine/audio_output.h"
#include "engine/mixer.h"

namespace sonimox {

// The output ring, the mixer's state and buffers, the engine with its voices, and the Song's
// patterns, Instruments and samples, most needed first. Call with the engine lock held.
std::vector<MemoryRegion> AudioPathMemory(const PlaybackEngine& engine, const MixerState& mixer,
                                          const OutputRing& ring);

}  // namespace sonimox
