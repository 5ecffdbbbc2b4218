// Start, stop, clear and restart of the real-time audio output.
#include "engine/audio_system.h"

#include "engine/audio_memory.h"

namespace sonimox {

// The mixer is created before output_ because it is declared first; the render callback captures
// this and reaches mixer_ only when the output calls it.
AudioSystem::AudioSystem(PlaybackEngine& e, AudioDevice* device, TimerThreadSupport* support)
    : engine(e),
      mixer_(std::make_unique<MixerState>()),
      output_(
          e,
          [this](int frames) {
            // Each call mixes `frames` frames into the mixer's buffer and hands that buffer's data
            // to the output.
            MixFrames(engine, *mixer_, frames);
            return mixer_->mixBuffer.data();
          },
          device, support) {}

// Stopping here stops the output and releases any resident memory while the mixer and output still
// exist.
AudioSystem::~AudioSystem() { StopAudio(*this); }

// While running, the output's own latency is reported; otherwise the requested byte count from
// SetLatency (27648 by default).
int AudioSystem::Latency() const { return output_.Running() ? output_.Latency() : latency_; }
int AudioSystem::Start() { return StartAudio(*this, latency_); }
void AudioSystem::Stop() { StopAudio(*this); }
void AudioSystem::Clear() { ClearAudio(*this); }
UserMessage AudioSystem::StartMessage(int code) const {
  return {kSoundCaption, AudioStartMessage(code, output_.LastReason()), MessageIcon::warning};
}

int StartAudio(AudioSystem& audio, int latency) {
  EngineLock hold(audio.engine.lock);
  // Stopping first makes Start a restart when audio already runs.
  StopAudio(audio);
  StartMixer(audio.engine, audio.Mixer());
  // Memory is made resident before the timer starts, so rendering already finds it locked.
  audio.KeepMemoryResident();
  const int code = audio.Output().Start(latency);
  // On a failed start the locked memory is released, so nothing stays resident.
  if (code != kAudioOk) audio.ReleaseMemory();
  return code;
}

void StopAudio(AudioSystem& audio) {
  audio.Output().Stop();
  audio.ReleaseMemory();
}

void AudioSystem::KeepMemoryResident() {
  TimerThreadSupport* support = output_.Support();
  // Without support nothing is locked and ResidentBytes reports 0.
  residentBytes_ = support ? support->KeepResident(AudioPathMemory(engine, *mixer_, output_.Ring())) : 0;
}

void AudioSystem::ReleaseMemory() {
  if (TimerThreadSupport* support = output_.Support()) support->ReleaseResident();
  residentBytes_ = 0;
}

void ClearAudio(AudioSystem& audio) {
  EngineLock hold(audio.engine.lock);
  audio.Output().Clear();
  ClearEchoLines(audio.Mixer());
}

std::string AudioSystem::SchedulingWarning() const {
  // Without the timer's support the thread is an ordinary one by choice, not refused.
  if (!output_.Running() || !output_.Support()) return {};
  const TimerScheduling scheduling = output_.Scheduling();
  // A warning is given only when the timer ended up with normal scheduling although support was
  // given.
  return scheduling.kind == TimerScheduling::Kind::normal ? TimerSchedulingText(scheduling) : std::string();
}

}  // namespace sonimox
