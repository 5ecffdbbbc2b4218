// The tracker's sound output: the engine's audio system playing through SDL's audio device.
#pragma once

#include <memory>

#include "ui/services.h"

namespace sonimox {

struct PlaybackEngine;
class AudioSystem;
class SdlAudioDevice;

class SdlSoundOutput final : public SoundOutput {
 public:
  explicit SdlSoundOutput(PlaybackEngine& engine);
  ~SdlSoundOutput() override;

  int Start(int latencyBytes) override;
  void Stop() override;
  void Clear() override;
  std::string ErrorText(int code) const override;
  bool Running() const override;
  int Latency() const override;
  int CpuMean() const override;
  std::array<int, 16> CpuHistory() const override;
  MixerState* Mixer() override;

  // The audio system itself, for the screens that render or restart with a channel count.
  AudioSystem& system() { return *system_; }

 private:
  std::unique_ptr<SdlAudioDevice> device_;
  std::unique_ptr<AudioSystem> system_;
};

}  // namespace sonimox
