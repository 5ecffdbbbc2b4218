// The machine's MIDI inputs (RtMidi: ALSA sequencer or JACK) as the tracker opens them at start-up.
#pragma once

#include <memory>

#include "platform/midi_inputs.h"
#include "ui/services.h"

namespace sonimox {

class RtMidiInputSource final : public MidiInputSource {
 public:
  explicit RtMidiInputSource(MidiInputOptions options = {});
  ~RtMidiInputSource() override;  // stops and closes the inputs
  std::string Open(MidiState& state, std::function<void()> notify) override;
  std::string Refresh(MidiState& state) override;
  int deviceCount() const;

 private:
  MidiInputOptions options_;
  std::unique_ptr<MidiInputs> inputs_;
};

}  // namespace sonimox
