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
// A note played live (PC keys, editors, MIDI) between two ticks: NoteOn, then at once the update
// the note's own tick would give it had it started on a tick (modulation and wave effects of
// that channel), so the voice sounds at its pitch, volume and panorama from this frame instead of
// holding the previous state until the next tick. The next tick then continues the voice as the
// tick after a note's own tick. Nothing more happens when the note-on was ignored, when the
// channel is not in use (the ticks skip it too), or when a tick is due at this very frame
// (frameCountdown 0): that tick gives the update, and running it twice would advance the cursors,
// the arpeggio step, the FM delay, the effects and the random numbers by two ticks. Notes that
// pattern rows trigger use NoteOn alone. Call with the engine lock held.
void LiveNoteOn(PlaybackEngine& engine, int channel, int instrument, int note);
// Ends a live note: the voice fades to silence over kReleaseFrames frames (a voice already
// fading keeps its ramp) and stays silent until its next note-on; its modulation and effects run
// on meanwhile. Nothing happens for a channel without an instrument. Call with the engine lock held.
void ReleaseVoice(PlaybackEngine& engine, int channel);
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
