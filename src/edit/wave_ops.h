// The instrument editor's wave operations: transforms of one 256-point wave, the presets and the
// one-wave clipboard, and publishing the edited wave to the channel that played the last note.
#pragma once

#include "edit/edit_report.h"
#include "edit/editor_state.h"
#include "engine/engine.h"
#include "model/song.h"

namespace sonimox {

// The transforms, in 16-bit integer arithmetic. Divisions truncate toward zero, >> 1 rounds down,
// "limited" values are clamped to -32767..32767. Each works in place in the order it is written.
void DownsampleWave(Wave& p);  // stretched to twice its length: an octave lower
void UpsampleWave(Wave& p);    // compressed to half and repeated: an octave higher
void ScrollWaveLeft(Wave& p);  // rotate by one point
void ScrollWaveRight(Wave& p);
void FlipWaveX(Wave& p);                        // reverse
void FlipWaveY(Wave& p);                        // negate, wrapping (-32768 stays)
void ScrollWaveUp(Wave& p);                     // - 256, wrapping
void ScrollWaveDown(Wave& p);                   // + 256, wrapping
void LouderWave(Wave& p);                       // x 1000 / 900, limited
void SofterWave(Wave& p);                       // x 900 / 1000
void SmoothWave(Wave& p);                       // neighbour averages, already smoothed on the left
void NoiseWave(Wave& p, RandomSource& random);  // + (r & 511) - 256, limited
void MixWave(Wave& p, const Wave& clip);        // (p + clip) >> 1

// The operations behind the wave buttons. Each works on wave `currentWave` of Instrument
// `currentInstrument`, publishes the result and reports its help message.
enum class WaveOperation {
  downsample,   // help 68
  upsample,     // 69
  flipY,        // 74
  flipX,        // 75
  louder,       // 76
  softer,       // 77
  noise,        // 78 (the engine's random source)
  paste,        // 79 (waveClipboard, zeros before any Copy)
  scrollLeft,   // 80
  scrollRight,  // 81
  smooth,       // 82
  scrollUp,     // 115
  scrollDown,   // 116
  mixed,        // 120
};
EditReport ApplyWaveOperation(PlaybackEngine& engine, EditorState& state, WaveOperation op);
// Downsample asks the wave display for its incremental refresh; everything else for a full one.
bool WantsFullWaveRefresh(WaveOperation op);

// Replaces the wave by preset `preset` (0..8, the presets combo box order) and publishes; help 70.
EditReport LoadPresetWave(PlaybackEngine& engine, EditorState& state, int preset);
// waveClipboard = the wave; nothing is published; help 83.
EditReport CopyWave(PlaybackEngine& engine, EditorState& state);

// Copies the wave into working wave `currentWave` of channel `lastNoteChannel`, under the engine
// lock, so that a sounding note plays the edited wave from its next tick.
void PublishWave(PlaybackEngine& engine, const EditorState& state);

}  // namespace sonimox
