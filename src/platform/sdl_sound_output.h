// The tracker's sound output: the engine's audio system playing through SDL's audio device.
#pragma once

#include <memory>

#include "engine/audio_system.h"
#include "platform/sdl_audio_device.h"
#include "platform/timer_thread_support.h"

namespace sonimox {

namespace detail {
// Holds the device and the timer thread's support so that they exist before the audio system
// that uses them.
struct SdlDeviceHolder {
  std::unique_ptr<SdlAudioDevice> device = std::make_unique<SdlAudioDevice>();
  std::unique_ptr<LinuxTimerThreadSupport> timerSupport = std::make_unique<LinuxTimerThreadSupport>();
};
}  // namespace detail

class SdlSoundOutput final : private detail::SdlDeviceHolder, public AudioSystem {
 public:
  explicit SdlSoundOutput(PlaybackEngine& engine) : AudioSystem(engine, device.get(), timerSupport.get()) {}
  ~SdlSoundOutput() override { Stop(); }
};

}  // namespace sonimox
