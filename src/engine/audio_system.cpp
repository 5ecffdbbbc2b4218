// Start, stop, clear and restart of the real-time audio output.
#include "engine/audio_system.h"

#include <algorithm>

namespace sonimox {

AudioSystem::AudioSystem(PlaybackEngine& e, AudioDevice* device)
    : engine(e),
      mixer_(std::make_unique<MixerState>()),
      output_(
          e,
          [this](int frames) {
            MixFrames(engine, *mixer_, frames);
            return mixer_->mixBuffer.data();
          },
          device) {}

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

int RestartAudio(AudioSystem& audio, int channelsInUse, bool resetChannels, int latency) {
  EngineLock hold(audio.engine.lock);
  StopAudio(audio);
  audio.engine.channelsInUse = std::clamp(channelsInUse, 0, kChannels);
  if (resetChannels) ResetChannels(audio.engine);
  return StartAudio(audio, latency);
}

}  // namespace sonimox
