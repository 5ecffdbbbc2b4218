// The 18 wave effect types of an effect slot, with the names and variable labels the editor shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sonimox {

enum class WaveEffectType : int32_t {
  None = 0,
  Negate = 1,
  Sweep = 2,
  Averager = 3,
  WaveMix = 4,
  Filter = 5,
  FiltWhistle = 6,
  Morph = 7,
  DynaMorph = 8,
  Distortion = 9,
  ScrollLeft = 10,
  Upsample = 11,
  Clipper = 12,
  Lowpass = 13,
  Highpass = 14,
  Bandpass = 15,
  MetalNoise = 16,
  Squash = 17,
};

inline constexpr int kWaveEffectTypeCount = 18;

struct WaveEffectTypeInfo {
  std::string_view name;
  std::string_view variable1;  // label of variable1
  std::string_view variable2;  // label of variable2
};

// Type n is kWaveEffectTypes[n].
inline constexpr std::array<WaveEffectTypeInfo, kWaveEffectTypeCount> kWaveEffectTypes{{
    {"NONE", "Not Used", "Not Used"},
    {"NEGATE", "Not Used", "Not Used"},
    {"SWEEP", "Not Used", "Not Used"},
    {"AVERAGER", "Not Used", "Not Used"},
    {"WAVEMIX", "Not Used", "Not Used"},
    {"FILTER", "Center Freq.", "BandWidth"},
    {"FILTWHISTLE", "Center Freq.", "BandWidth"},
    {"MORPH", "Morph amount", "Not Used"},
    {"DYNAMORPH", "Morph offset", "Not Used"},
    {"DISTORTION", "Dist. Value", "Not Used"},
    {"SCROLL LEFT", "Not Used", "Not Used"},
    {"UPSAMPLE", "Time Interval", "Not Used"},
    {"CLIPPER", "Amplification", "Not Used"},
    {"LOWPASS", "Cut-Off Freq.", "Resonance"},
    {"HIGHPASS", "Cut-Off Freq.", "Resonance"},
    {"BANDPASS", "Center Freq.", "Resonance"},
    {"METALNOISE", "Not Used", "Not Used"},
    {"SQUASH", "Sqsh Fine", "Sqsh Coarse"},
}};

static_assert(kWaveEffectTypes[int(WaveEffectType::Squash)].name == "SQUASH");

// Which of an effect slot's settings a type reads; the editor disables the others (they keep their
// values).
struct EffectSettingUse {
  bool dest, source1, source2;
  bool variable1, variable2;  // each with its oscillator switch
  bool oscillator;            // the oscillation wave and speed
  bool speed;                 // the effect speed
  bool resetEffect;           // "Reset effect on noteplay"
};

namespace effect_use {
inline constexpr EffectSettingUse kNone{false, false, false, false, false, false, false, false};
inline constexpr EffectSettingUse kDestAndSpeed{true, false, false, false, false, false, true, true};
inline constexpr EffectSettingUse kOneSourceAndSpeed{true, true, false, false, false, false, true, true};
inline constexpr EffectSettingUse kTwoSourcesAndSpeed{true, true, true, false, false, false, true, true};
inline constexpr EffectSettingUse kFilter{true, true, false, true, true, true, false, true};
inline constexpr EffectSettingUse kMorph{true, true, true, true, false, true, false, true};
inline constexpr EffectSettingUse kShape{true, true, false, true, false, true, false, true};
inline constexpr EffectSettingUse kDestOnly{true, false, false, false, false, false, false, true};
inline constexpr EffectSettingUse kUpsample{true, false, false, true, false, false, false, true};
}  // namespace effect_use

// Type n uses kEffectSettingUse[n].
inline constexpr std::array<EffectSettingUse, kWaveEffectTypeCount> kEffectSettingUse{{
    effect_use::kNone,                // NONE
    effect_use::kDestAndSpeed,        // NEGATE
    effect_use::kDestAndSpeed,        // SWEEP
    effect_use::kOneSourceAndSpeed,   // AVERAGER
    effect_use::kTwoSourcesAndSpeed,  // WAVEMIX
    effect_use::kFilter,              // FILTER
    effect_use::kFilter,              // FILTWHISTLE
    effect_use::kMorph,               // MORPH
    effect_use::kMorph,               // DYNAMORPH
    effect_use::kShape,               // DISTORTION
    effect_use::kDestOnly,            // SCROLL LEFT
    effect_use::kUpsample,            // UPSAMPLE
    effect_use::kShape,               // CLIPPER
    effect_use::kFilter,              // LOWPASS
    effect_use::kFilter,              // HIGHPASS
    effect_use::kFilter,              // BANDPASS
    effect_use::kDestOnly,            // METALNOISE
    effect_use::kFilter,              // SQUASH
}};

// What type `type` uses; a type outside the 18 is used as NONE.
inline constexpr EffectSettingUse EffectSettingsOf(int type) {
  return type >= 0 && type < kWaveEffectTypeCount ? kEffectSettingUse[size_t(type)] : effect_use::kNone;
}

}  // namespace sonimox
