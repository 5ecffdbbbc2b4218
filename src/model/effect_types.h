// The 18 wave effect types of an effect slot, with the names and variable labels the editor shows.
#pragma once

#include <array>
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

}  // namespace sonimox
