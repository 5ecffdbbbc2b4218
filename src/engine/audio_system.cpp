// Start, stop, clear and restart of the real-time audio output.
#include "engine/audio_system.h"

namespace sonimox {

AudioSystem::AudioSystem(PlaybackEngine& e, AudioDevice* device, TimerThreadSupport* support)
    : engine(e),
      mixer_(std::make_unique<MixerState>()),
      output_(
          e,
          [this](int frames) {
            MixFrames(engine, *mixer_, frames);
            return mixer_->mixBuffer.data();
          },
          device, support) {}

AudioSystem::~AudioSystem() { StopAudio(*this); }

int AudioSystem::Latency() const { return output_.Running() ? output_.Latency() : latency_; }
int AudioSystem::Start() { return StartAudio(*this, latency_); }
void AudioSystem::Stop() { StopAudio(*this); }
void AudioSystem::Clear() { ClearAudio(*this); }
std::string AudioSystem::ErrorText(int code) const { return AudioStartMessage(code, output_.LastReason()); }

int StartAudio(AudioSystem& audio, int latency) {
  EngineLock hold(audio.engine.lock);
  StopAudio(audio);
  StartMixer(audio.engine, audio.Mixer());
  return audio.Output().Start(latency);
}

void StopAudio(AudioSystem& audio) { audio.Output().Stop(); }

void ClearAudio(AudioSystem& audio) {
  EngineLock hold(audio.engine.lock);
  audio.Output().Clear();
  ClearEchoLines(audio.Mixer());
}


}  // namespace sonimox
