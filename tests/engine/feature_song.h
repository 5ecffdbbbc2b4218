// A song that uses every voice feature, and a per-tick trace of what the voices do with it.
#pragma once

#include <string>

#include "engine/engine.h"

namespace sonimox::testing {

// Replaces the engine's Song with six channels of notes and commands over five Instruments that
// use all 17 wave effects, oscillators, AM, FM with delay, pan, arpeggios, PITCHBEND chains and
// CHNG commands (effect fields, waves, tempo, groove). Bar 0 rows 0..31, looping back to row 16.
void BuildFeatureSong(PlaybackEngine& engine);

// Runs `ticks` engine ticks from song start and writes, per tick, the position and tempo and,
// per channel with an Instrument, its volume, pan, frequency and a hash of its working waves.
std::string RecordVoiceTrace(PlaybackEngine& engine, int ticks);

}  // namespace sonimox::testing
