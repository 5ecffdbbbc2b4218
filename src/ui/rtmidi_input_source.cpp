// Opening the MIDI inputs through the platform layer.
#include "ui/rtmidi_input_source.h"

#include "platform/midi_inputs.h"

namespace sonimox {

// The MidiInputs object is created together with the source, so inputs_ is set in every method
// below, including before Open.
RtMidiInputSource::RtMidiInputSource(MidiInputOptions options)
    : options_(std::move(options)), inputs_(std::make_unique<MidiInputs>()) {}
RtMidiInputSource::~RtMidiInputSource() = default;

// Turns the platform result into this interface's convention: an empty string on success, or the
// platform's message on failure.
std::string RtMidiInputSource::Open(MidiState& state, std::function<void()> notify) {
  const MidiOpenResult result = openMidiInputs(*inputs_, state, std::move(notify), options_);
  return result.ok ? std::string() : result.message;
}

// Uses the same convention as Open: an empty string means the refresh worked.
std::string RtMidiInputSource::Refresh(MidiState& state) {
  const MidiOpenResult result = refreshMidiInputs(*inputs_, state);
  return result.ok ? std::string() : result.message;
}

int RtMidiInputSource::deviceCount() const { return inputs_->deviceCount(); }

}  // namespace sonimox
