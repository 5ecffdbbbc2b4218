// The tracker's sound output: the engine's audio system playing through SDL's audio device.
#pragma once

#include <memory>

#include "engine/audio_system.h"
#include "platform/sdl_audio_device.h"

namespace sonimox {

namespace detail {
// Holds the device so that it exists before the audio system that plays through it.
struct SdlDeviceHolder {
  std::unique_ptr<SdlAudioDevice> device = std::make_unique<SdlAudioDevice>();
};
}  // namespace detail

class SdlSoundOutput final : private detail::SdlDeviceHolder, public AudioSystem {
 public:
  explicit SdlSoundOutput(PlaybackEngine& engine) : AudioSystem(engine, device.get()) {}
  ~SdlSoundOutput() override { Stop(); }
};

}  // namespace sonimox
