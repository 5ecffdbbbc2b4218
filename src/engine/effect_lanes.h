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
// taken (the lanes' division needs |q| >= 2): Add and Chain return false and the caller runs the
// plain filter.
class StateVariableLanes {
 public:
  // A slot filtering S1 into D: a new lane.
  bool Add(const Wave& s1, Wave& d, EffectState& state, SvfTuning tuning, SvfOutput output);
  // A later slot of the same channel that filters the last lane's D in place, with no slot that
  // changes a wave between them and an oscillator that does not read D: it runs in the same lane,
  // on each point after the filters before it.
  bool Chain(EffectState& state, SvfTuning tuning, SvfOutput output);
  int Count() const { return count_; }
  void Run(simd::Level level);

  struct Step {
    EffectState* state;
    SvfTuning tuning;
    SvfOutput output;
  };

 private:
  int count_ = 0;
  std::array<const Wave*, kMaxLanes> src_{};
  std::array<Wave*, kMaxLanes> dst_{};
  std::array<int, kMaxLanes> steps_{};
  std::array<std::array<Step, kEffectSlots>, kMaxLanes> step_{};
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
