// SDL2 audio device feeding from the output ring.
#include "platform/sdl_audio_device.h"

#include <SDL.h>

#include <cstring>

namespace sonimox {

SdlAudioDevice::~SdlAudioDevice() { Close(); }

void SdlAudioDevice::Callback(void* user, uint8_t* stream, int len) {
  static_cast<OutputRing*>(user)->Consume(stream, static_cast<uint32_t>(len));
}

int SdlAudioDevice::Open(OutputRing& ring, std::string& reason) {
  Close();
  // SDL would otherwise catch SIGINT and SIGTERM for an event queue nobody reads, and the program
  // would go on running: what they do is the program's own business (the tracker ends cleanly).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
    return 2;
  }
  subsystem_ = true;
  SDL_AudioSpec want;
  std::memset(&want, 0, sizeof want);
  want.freq = 44100;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  // The device takes its frames from the ring in reads of this size. The timer must have filled
  // the whole of the next read before it starts, so a read plus one 20 ms period has to fit in the
  // shortest lead (6960 bytes, 39 ms): 512 frames (11.6 ms) leave some 8 ms for the timer waking
  // late; 1024 frames (23.2 ms) left none.
  want.samples = kDeviceReadFrames;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = &ring;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts to whatever the hardware wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    reason = SDL_GetError();
    const bool busy = reason.find("busy") != std::string::npos || reason.find("in use") != std::string::npos;
    Close();
    return busy ? 1 : 3;
  }
  if (have.freq != 44100 || have.format != AUDIO_S16LSB || have.channels != 2) {
    reason = "the device was opened with another format";
    Close();
    return 4;
  }
  SDL_PauseAudioDevice(device_, 0);
  return 0;
}

void SdlAudioDevice::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

}  // namespace sonimox
