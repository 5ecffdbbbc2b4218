// StartAudio, StopAudio and ClearAudio on the SDL device.
#include "ui/sdl_sound_output.h"

#include "engine/audio_system.h"
#include "platform/sdl_audio_device.h"

namespace sonimox {

// The device is built first and its pointer handed to the AudioSystem. This works only because
// device_ is declared before system_ in the header, so keep that member order.
SdlSoundOutput::SdlSoundOutput(PlaybackEngine& engine)
    : device_(std::make_unique<SdlAudioDevice>()), system_(std::make_unique<AudioSystem>(engine, device_.get())) {}

// Output is stopped before anything is freed. Then system_ is released before device_, because the
// system was given the device's raw pointer.
SdlSoundOutput::~SdlSoundOutput() {
  StopAudio(*system_);
  system_.reset();
  device_.reset();
}

int SdlSoundOutput::Start(int latencyBytes) { return StartAudio(*system_, latencyBytes); }
void SdlSoundOutput::Stop() { StopAudio(*system_); }
void SdlSoundOutput::Clear() { ClearAudio(*system_); }

// The code returned by Start is turned into text together with the output's most recent reason.
std::string SdlSoundOutput::ErrorText(int code) const {
  return AudioStartMessage(code, system_->Output().LastReason());
}

bool SdlSoundOutput::Running() const { return system_->Output().Running(); }
int SdlSoundOutput::Latency() const { return system_->Output().Latency(); }
int SdlSoundOutput::CpuMean() const { return system_->Output().CpuMean(); }
std::array<int, 16> SdlSoundOutput::CpuHistory() const { return system_->Output().CpuHistory(); }
// The pointer points into system_'s mixer and stays usable only while this object lives.
MixerState* SdlSoundOutput::Mixer() { return &system_->Mixer(); }

}  // namespace sonimox
