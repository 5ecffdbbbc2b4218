// The sound output as the editing operations, the MIDI module and the shell drive it: start, stop,
// clear and restart, with the result codes the user is told about. The real-time audio system
// implements it; callers without a sound device use EngineOnlySoundOutput.
#pragma once

#include <array>
#include <string>

#include "engine/engine.h"
#include "model/user_message.h"

namespace sonimox {

struct MixerState;

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // The lead in bytes that the next Start uses (the latency preference).
  virtual void SetLatency(int bytes) = 0;
  virtual int Latency() const = 0;
  // Starts the output; 0 on success, else a code for StartMessage. Call with the engine lock held
  // once the output may be running.
  virtual int Start() = 0;
  // Stops the output. Safe when not running.
  virtual void Stop() = 0;
  // Silence in the whole output and in the echo lines.
  virtual void Clear() = 0;
  // The message shown for a non-zero result of Start (caption "bummer...").
  virtual UserMessage StartMessage(int code) const = 0;
  virtual bool Running() const = 0;
  // Render time of the 16 most recent periods in percent of the period, newest last.
  virtual std::array<int, 16> CpuHistory() const { return {}; }
  // A line for the user while the running output's timer could not get real-time priority (a busy
  // machine may then cause dropouts at low latency); empty otherwise.
  virtual std::string SchedulingWarning() const { return {}; }
  // The mixer that feeds the output, which Render to Disk continues from; null without one.
  virtual MixerState* OutputMixer() { return nullptr; }
};

// The restart after a load, a Subsong change, a channel-count or latency change: with the engine
// lock held, stop the output, set channelsInUse (0..16), reset the channels when asked, start the
// output again. Returns the start's code.
int RestartSound(SoundOutput& output, PlaybackEngine& engine, int channels, bool resetChannels);

// The engine's half of the sound output, for callers without a device (tests, batch tools):
// starting always succeeds and nothing is played.
class EngineOnlySoundOutput final : public SoundOutput {
 public:
  void SetLatency(int bytes) override { latency_ = bytes; }
  int Latency() const override { return latency_; }
  int Start() override {
    running_ = true;
    return 0;
  }
  void Stop() override { running_ = false; }
  void Clear() override {}
  UserMessage StartMessage(int) const override { return {}; }
  bool Running() const override { return running_; }

 private:
  int latency_ = 27648;
  bool running_ = false;
};

}  // namespace sonimox
