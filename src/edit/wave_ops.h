// The instrument editor's wave operations: transforms of one 256-point wave, the presets, the
// one-wave clipboard, drawing with the mouse, and publishing the edited wave to the channel that
// played the last note.
#pragma once

#include "edit/edit_report.h"
#include "edit/editor_state.h"
#include "edit/song_door.h"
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
// `currentInstrument`, publishes the result and reports its help message; each change is one undo
// step.
enum class WaveOperation {
  downsample,   // kHelpWaveDownsampled
  upsample,     // kHelpWaveUpsampled
  flipY,        // kHelpWaveFlippedY
  flipX,        // kHelpWaveFlippedX
  louder,       // kHelpWaveLouder
  softer,       // kHelpWaveSofter
  noise,        // kHelpWaveNoise (the engine's random source)
  paste,        // kHelpWavePasted (waveClipboard, zeros before any Copy)
  scrollLeft,   // kHelpWaveScrolledLeft
  scrollRight,  // kHelpWaveScrolledRight
  smooth,       // kHelpWaveSmoothed
  scrollUp,     // kHelpWaveScrolledUp
  scrollDown,   // kHelpWaveScrolledDown
  mixed,        // kHelpWaveMixed
};
EditReport ApplyWaveOperation(SongDoor& door, WaveOperation op);
// Downsample asks the wave display for its incremental refresh; everything else for a full one.
bool WantsFullWaveRefresh(WaveOperation op);

// Replaces the wave by preset `preset` (0..8, the presets combo box order) and publishes;
// kHelpWavePreset.
EditReport LoadPresetWave(SongDoor& door, int preset);
// waveClipboard = the wave; nothing is published and the Song is unchanged; kHelpWaveCopied.
EditReport CopyWave(SongDoor& door);

// Copies the wave into working wave `currentWave` of channel `lastNoteChannel`, under the engine
// lock, so that a sounding note plays the edited wave from its next tick.
void PublishWave(PlaybackEngine& engine, const EditorState& state);

// Drawing in the wave display. A stroke (mouse button down to up) is one undo step however many
// points it sets: BeginWaveStroke notes the wave it draws on (wave `currentWave` of Instrument
// `currentInstrument`), each SetWavePoint writes one point at once, and EndWaveStroke records the
// step. No step and no lock is held between the calls. A SetWavePoint outside a stroke begins one;
// a Begin while a stroke is open ends that one first.
void BeginWaveStroke(SongDoor& door);
// Point x (0..255; others are ignored) becomes `value` in the stroke's wave and, under the engine
// lock, in the same working wave of channel `lastNoteChannel`, so a sounding note changes at once.
void SetWavePoint(SongDoor& door, int x, int value);
// Records the stroke as one step ("Draw wave"); `changed` when it changed the wave.
EditReport EndWaveStroke(SongDoor& door);
// The value of a point drawn at row y of the display (limited to 0..255): y × 256 − 32640, from
// −32640 at the top to 32640 at the bottom.
int WavePointValue(int y);

}  // namespace sonimox
