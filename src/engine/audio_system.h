// Starting, stopping, clearing and restarting the real-time audio output: the mixer state, the
// output ring with its timer, and the sound device, as one object owned by the application.
#pragma once

#include <memory>
#include <string>

#include "engine/audio_output.h"
#include "engine/mixer.h"
#include "engine/sound_output.h"

namespace sonimox {

// StartAudio's result codes; the message for a code is AudioStartMessage (caption "bummer...").
enum AudioStartCode : int {
  kAudioOk = 0,
  kAudioDeviceBusy = 1,
  kAudioSystemFailed = 2,
  kAudioDeviceFailed = 3,
  kAudioFormatRefused = 4,
  kAudioBufferFailed = 5,
};

class AudioSystem : public SoundOutput {
 public:
  // `device` may be null: then the ring is filled by the timer but nothing consumes it (tests).
  // `support` may be null: the timer thread then runs as an ordinary thread.
  AudioSystem(PlaybackEngine& engine, AudioDevice* device, TimerThreadSupport* support = nullptr);
  ~AudioSystem() override;

  PlaybackEngine& engine;
  MixerState& Mixer() { return *mixer_; }
  AudioOutput& Output() { return output_; }

  // The sound output of the tracker.
  void SetLatency(int bytes) override { latency_ = bytes; }
  int Latency() const override;
  int Start() override;
  void Stop() override;
  void Clear() override;
  UserMessage StartMessage(int code) const override;
  bool Running() const override { return output_.Running(); }
  std::array<int, 16> CpuHistory() const override { return output_.CpuHistory(); }
  std::string SchedulingWarning() const override;
  MixerState* OutputMixer() override { return mixer_.get(); }

  // Keeps the memory the timer renders from resident (as far as the system allows) while audio
  // runs; ResidentBytes is how much of it is locked.
  void KeepMemoryResident();
  void ReleaseMemory();
  size_t ResidentBytes() const { return residentBytes_; }

 private:
  std::unique_ptr<MixerState> mixer_;
  AudioOutput output_;
  int latency_ = 27648;
  size_t residentBytes_ = 0;
};

// Prepares the mixer (frequency table, echo lines, wave phases, tick countdown), opens the device
// and starts the 20 ms timer with `latency` bytes of write-ahead. Returns a code; on a nonzero code
// nothing keeps running. Call with the engine lock held once the timer may exist.
int StartAudio(AudioSystem& audio, int latency);
// Stops the timer and closes the device. Safe when audio is not running.
void StopAudio(AudioSystem& audio);
// Silence in the whole ring and in both echo lines.
void ClearAudio(AudioSystem& audio);

}  // namespace sonimox
