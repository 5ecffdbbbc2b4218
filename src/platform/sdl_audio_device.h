// The sound device: SDL2 audio at 44100 Hz, 16-bit, stereo, consuming the output ring.
// The driver is SDL's choice (PulseAudio, PipeWire, ALSA, JACK); SDL_AUDIODRIVER selects one.
#pragma once

#include <cstdint>

#include "engine/audio_output.h"

namespace sonimox {

inline constexpr int kDeviceReadFrames = 512;

class SdlAudioDevice : public AudioDevice {
 public:
  ~SdlAudioDevice() override;
  int Open(OutputRing& ring, std::string& reason) override;
  void Close() override;

 private:
  static void Callback(void* user, uint8_t* stream, int len);
  uint32_t device_ = 0;
  bool subsystem_ = false;
};

}  // namespace sonimox
