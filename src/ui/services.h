// What the tracker's shell drives through a small interface: the MIDI inputs. The sound output is
// engine/sound_output.h.
#pragma once

#include <functional>
#include <string>

namespace sonimox {

// The MIDI input devices.
class MidiInputSource {
 public:
  virtual ~MidiInputSource() = default;
  // Opens and starts the inputs; on success `state` gets the event queue and the device names.
  // `notify` is called on the driver's thread after each queued event. Returns the text to show
  // in a warning box captioned "Midi error", empty when there is nothing to report (success, or
  // no input at all: the tracker goes on without MIDI).
  virtual std::string Open(struct MidiState& state, std::function<void()> notify) = 0;
  // Reads the devices again (a keyboard plugged in since the start): `state.deviceNames` becomes
  // the new list; inputs that stay keep running. Returns a text for a "Midi error" box, or empty.
  virtual std::string Refresh(MidiState&) { return {}; }
};

// A machine without MIDI inputs.
class NoMidiInputs final : public MidiInputSource {
 public:
  std::string Open(MidiState&, std::function<void()>) override { return {}; }
};

}  // namespace sonimox
