// Random songs that drive every voice feature on all 16 channels at once, for checks that the
// engine's results do not depend on how its work is arranged.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace sonimox::testing {

// Replaces the engine's Song with a song built from `seed`: 16 channels sharing eight Instruments
// (so a CHNG command on one channel changes the slots another channel runs in the same tick),
// every effect type in every slot, several METALNOISE slots per tick, oscillators, out-of-range
// parameters, unstable FILTWHISTLE, sample voices in every loop mode, all wavelengths, pan, AM
// and FM, tempo and groove changes, echo, amplification and a song loop.
void BuildStressSong(PlaybackEngine& engine, uint32_t seed);

}  // namespace sonimox::testing
