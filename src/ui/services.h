// What the tracker's shell drives through small interfaces: the sound output and the MIDI inputs.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace sonimox {

struct MixerState;

// The sound output: StartAudio, StopAudio and ClearAudio of the engine's audio system.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts the output with `latencyBytes` of lead; 0 on success, else a code for ErrorText.
  virtual int Start(int latencyBytes) = 0;
  // Stops the timer and releases the device. Safe when not running.
  virtual void Stop() = 0;
  // Fills the output with silence and clears the echo lines.
  virtual void Clear() = 0;
  // The message shown (caption "bummer...") for a non-zero result of Start.
  virtual std::string ErrorText(int code) const = 0;
  virtual bool Running() const = 0;
  // The lead of the running output in bytes.
  virtual int Latency() const = 0;
  // Mean render time of the last 16 periods, in percent of the 20 ms period.
  virtual int CpuMean() const = 0;
  // Render time of the 16 most recent periods in percent of the period, newest last (the song
  // editor's processor meter).
  virtual std::array<int, 16> CpuHistory() const { return {}; }
  // The mixer state that feeds the output, which Render to Disk continues from; null without one.
  virtual MixerState* Mixer() { return nullptr; }
};

// The MIDI input devices.
class MidiInputSource {
 public:
  virtual ~MidiInputSource() = default;
  // Opens and starts the inputs; on success `state` gets the event queue and the device names.
  // `notify` is called on the driver's thread after each queued event. Returns the text to show
  // in a warning box captioned "Midi error", empty when there is nothing to report (success, or
  // no input at all: the tracker goes on without MIDI).
  virtual std::string Open(struct MidiState& state, std::function<void()> notify) = 0;
};

// A machine without MIDI inputs.
class NoMidiInputs final : public MidiInputSource {
 public:
  std::string Open(MidiState&, std::function<void()>) override { return {}; }
};

}  // namespace sonimox
