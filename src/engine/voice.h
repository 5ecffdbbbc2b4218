// What happens to one voice: note-on, pattern commands, per-tick modulation and wave effects.
#pragma once

#include "engine/engine.h"

namespace sonimox {

// Starts a note on a channel; `instrument` is the cell value (0 = keep, n = Instrument n-1).
void NoteOn(PlaybackEngine& engine, int channel, int instrument, int note);
// Carries out a cell's pattern command on a channel.
void RunCommand(PlaybackEngine& engine, int note, int command, int param, int bendSpeed, int channel);
// Per tick, for a channel with an instrument: volume, pan and frequency.
void modulateChannel(PlaybackEngine& engine, int channel);
// Per tick, after modulateChannel: the four effect slots rewrite the working waves.
void applyWaveEffects(PlaybackEngine& engine, int channel);

}  // namespace sonimox
