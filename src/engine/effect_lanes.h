// Inside the wave effects: the recurrences of several channels' slots run side by side, one channel
// per vector lane. A lane performs exactly the operations of ResonatorPoints, StateVariablePoints
// or AveragerInPlace, in their order, so its results are those of the plain loop.
#pragma once

#include <array>
#include <cstdint>

#include "engine/effects.h"
#include "engine/simd.h"

namespace sonimox::effects {

inline constexpr int kMaxLanes = kChannels;

// FILTER and FILTWHISTLE slots whose coefficients are already in their EffectState.
class ResonatorLanes {
 public:
  void Add(const Wave& s1, Wave& d, EffectState& state);
  int Count() const { return count_; }
  // Runs every slot added (each reads all of its S1 before writing D) and empties the set.
  void Run(simd::Level level);

 private:
  int count_ = 0;
  std::array<const Wave*, kMaxLanes> src_{};
  std::array<Wave*, kMaxLanes> dst_{};
  std::array<EffectState*, kMaxLanes> state_{};
};

// LOWPASS, HIGHPASS and BANDPASS slots with their tuning. A resonance term of 1 or -1 is not
// taken (the lanes' division needs |q| >= 2): Add returns false and the caller runs the plain filter.
class StateVariableLanes {
 public:
  bool Add(const Wave& s1, Wave& d, EffectState& state, SvfTuning tuning, SvfOutput output);
  int Count() const { return count_; }
  void Run(simd::Level level);

 private:
  int count_ = 0;
  std::array<const Wave*, kMaxLanes> src_{};
  std::array<Wave*, kMaxLanes> dst_{};
  std::array<EffectState*, kMaxLanes> state_{};
  std::array<SvfTuning, kMaxLanes> tuning_{};
  std::array<SvfOutput, kMaxLanes> output_{};
};

// AVERAGER slots whose destination is their source: each pass is a recurrence along the wave.
class AveragerLanes {
 public:
  void Add(Wave& wave, int passes);
  int Count() const { return count_; }
  void Run(simd::Level level);

 private:
  int count_ = 0;
  std::array<Wave*, kMaxLanes> wave_{};
  std::array<int, kMaxLanes> passes_{};
};

}  // namespace sonimox::effects
