// Starting, stopping, clearing and restarting the real-time audio output: the mixer state, the
// output ring with its timer, and the sound device, as one object owned by the application.
#pragma once

#include <memory>
#include <string>

#include "engine/audio_output.h"
#include "engine/mixer.h"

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

class AudioSystem {
 public:
  // `device` may be null: then the ring is filled by the timer but nothing consumes it (tests).
  AudioSystem(PlaybackEngine& engine, AudioDevice* device);

  PlaybackEngine& engine;
  MixerState& Mixer() { return *mixer_; }
  AudioOutput& Output() { return output_; }

 private:
  std::unique_ptr<MixerState> mixer_;
  AudioOutput output_;
};

// Prepares the mixer (frequency table, echo lines, wave phases, tick countdown), opens the device
// and starts the 20 ms timer with `latency` bytes of write-ahead. Returns a code; on a nonzero code
// nothing keeps running. Call with the engine lock held once the timer may exist.
int StartAudio(AudioSystem& audio, int latency);
// Stops the timer and closes the device. Safe when audio is not running.
void StopAudio(AudioSystem& audio);
// Silence in the whole ring and in both echo lines.
void ClearAudio(AudioSystem& audio);
// The restart after a load, a Subsong change, a channel-count or latency change: with the lock
// held, StopAudio, set channelsInUse, ResetChannels when asked, StartAudio. Returns the code.
int RestartAudio(AudioSystem& audio, int channelsInUse, bool resetChannels, int latency);

}  // namespace sonimox
