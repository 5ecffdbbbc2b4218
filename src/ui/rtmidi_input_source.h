// The machine's MIDI inputs (RtMidi: ALSA sequencer or JACK) as the tracker opens them at start-up.
#pragma once

#include <memory>

#include "ui/services.h"

namespace sonimox {

class MidiInputs;

class RtMidiInputSource final : public MidiInputSource {
 public:
  RtMidiInputSource();
  ~RtMidiInputSource() override;  // stops and closes the inputs
  std::string Open(MidiState& state, std::function<void()> notify) override;
  int deviceCount() const;

 private:
  std::unique_ptr<MidiInputs> inputs_;
};

}  // namespace sonimox
