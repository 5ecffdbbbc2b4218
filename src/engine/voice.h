// What happens to one voice: note-on, pattern commands, per-tick modulation and wave effects.
#pragma once

#include "engine/engine.h"

namespace sonimox {

// Fills engine.freqTable: freq[ft][n] = trunc(220 * 2^((48 + 16n - ft) / 192) + 0.5).
// Called when audio starts and by the engine's constructor.
void BuildFrequencyTable(PlaybackEngine& engine);
// The table entry at row `finetune`, column `column`; both are clamped into the table
// (row 0..15, column 0..127), so damaged or extreme notes still get a pitch.
int32_t FrequencyAt(const PlaybackEngine& engine, int finetune, int column);

// Starts a note on a channel; `instrument` is the cell value (0 = keep, n = Instrument n-1).
// Ignored for an instrument above the song's count and for a channel without an instrument when
// `instrument` is 0.
void NoteOn(PlaybackEngine& engine, int channel, int instrument, int note);
// Carries out a cell's pattern command (0..76; others do nothing) on a channel. The CHNG commands
// write into the Instrument the channel plays, CHNG BPM and CHNG GROOVE into the current Subsong.
// A channel without an instrument ignores every command.
void RunCommand(PlaybackEngine& engine, int note, int command, int param, int bendSpeed, int channel);
// Per tick, for a channel with an instrument: volume, pan and frequency.
void modulateChannel(PlaybackEngine& engine, int channel);
// Per tick, after modulateChannel: the four effect slots rewrite the working waves.
void applyWaveEffects(PlaybackEngine& engine, int channel);

// What a note-on clears in a slot's running state: position, oscillator cursor, filter memories.
// The FILTER coefficients stay (they are recomputed every tick).
void ResetEffectState(EffectState& state);

// Point `point` of working wave `wave` (0-based) of a channel; 0 when either lies outside its
// range, so damaged wave numbers or cursors never read outside the working set.
inline int16_t WorkWavePoint(const ChannelState& ch, int wave, int point) {
  if (wave < 0 || wave >= kWaves || point < 0 || point >= kWavePoints) return 0;
  return ch.workWaves[size_t(wave)][size_t(point)];
}

}  // namespace sonimox
