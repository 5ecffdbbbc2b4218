// The numeric fields the screens edit with a value button, "-" and "+": one table says for each its
// range, how it is limited, its step, its help message and what else it moves. Every change goes
// through SetValue or StepValue and is one undo step (a run of "-"/"+" clicks on one field is one).
#pragma once

#include <cstdint>
#include <string_view>

#include "edit/edit_report.h"
#include "edit/song_door.h"

namespace sonimox {

enum class SongField : uint8_t {
  // The current Subsong.
  bpm,
  groove,
  echoDelay,
  amplification,
  echoLevel,  // index: channel
  mute,       // index: channel; 0 or 1
  // The current Instrument.
  waveform,
  wavelength,
  masterVolume,
  amWave,
  amSpd,
  amLoopPoint,
  panWave,
  panSpd,
  panLoopPoint,
  finetune,
  fmWave,
  fmSpd,
  fmLoopPoint,
  fmDelay,
  arpeggio,
  resetWave,  // index: wave; 0 or 1
  // Effect slot `currentEffect` of the current Instrument.
  destWave,
  srcWave1,
  srcWave2,
  oscWave,
  variable1,
  variable2,
  fxSpeed,
  oscSpeed,
  effectType,
  oscSelect,
  resetEffect,
  // Step `index` of the arpeggio table the current Instrument uses.
  arpeggioStep,
};
inline constexpr int kSongFieldCount = int(SongField::arpeggioStep) + 1;

enum class ValueRule : uint8_t {
  clamp,       // limited to minimum..maximum
  lowByte,     // keeps its low byte (0..255 wrapping)
  wavelength,  // snapped down to 32, 64, 128 or 256; its step halves and doubles
};

// What a change of the field does to the wave the instrument editor shows.
enum class WaveFollow : uint8_t {
  none,
  value,          // currentWave = the new value (a 0-based wave field)
  positiveValue,  // currentWave = value - 1 when the value is above 0 (a 1-based wave field)
};

struct SongFieldInfo {
  std::string_view label;  // what an undo of it is called
  int minimum, maximum;
  ValueRule rule;
  int step;  // what "-" and "+" move it by
  HelpId help;  // the help message shown after a change; kHelpNone for none
  WaveFollow follow;
};

const SongFieldInfo& InfoOf(SongField field);

// A field and, for the per-channel, per-wave and per-step fields, which one.
struct ValueTarget {
  SongField field;
  int index = 0;
};

// The field's value now (0 when the Song holds no current Subsong or Instrument to read).
int GetValue(const Song& song, const EditorState& editor, ValueTarget target);

// The value the field would take for `value`, after its rule.
int LimitValue(SongField field, int value);

// Stores a typed value: limited by the field's rule, stored under the engine lock, with its side
// effects (a tempo sets the tick length, wave fields move `currentWave`). One undo step.
EditReport SetValue(SongDoor& door, ValueTarget target, int value);
// The "-" (direction -1) or "+" (+1) button: one step of the field, then as SetValue. Clicks on the
// same field one after another are one undo step.
EditReport StepValue(SongDoor& door, ValueTarget target, int direction);

}  // namespace sonimox
