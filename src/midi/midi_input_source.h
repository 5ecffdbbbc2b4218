// The MIDI input devices as the program drives them, whatever system delivers their messages: the
// platform layer implements this over the machine's MIDI systems; a machine without MIDI, and tests,
// have their own.
#pragma once

#include <functional>

#include "model/user_message.h"

namespace sonimox {

struct MidiState;

class MidiInputSource {
 public:
  virtual ~MidiInputSource() = default;
  // Opens and starts the inputs; on success `state` gets the event queue and the device names.
  // `notify` is called on the driver's thread after each queued event. Returns the message to show
  // (caption "Midi error"); an empty one when there is nothing to report (success, or no input at
  // all: the program goes on without MIDI).
  virtual UserMessage Open(MidiState& state, std::function<void()> notify) = 0;
  // Reads the devices again (a keyboard plugged in since the start): `state.deviceNames` becomes
  // the new list; inputs that stay keep running. Returns a "Midi error" message, or an empty one.
  virtual UserMessage Refresh(MidiState&) { return {}; }
};

// A machine without MIDI inputs.
class NoMidiInputs final : public MidiInputSource {
 public:
  UserMessage Open(MidiState&, std::function<void()>) override { return {}; }
};

}  // namespace sonimox
