// MIDI inputs that deliver what a test sends as a driver does: each message goes into the queue and
// the notification the program gave at opening is called.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "midi/midi_input_source.h"
#include "midi/midi_module.h"

namespace sonimox {

class ScriptedMidiInputs final : public MidiInputSource {
 public:
  // `devices`: the device list the opening gives (none: the list is left as it is).
  explicit ScriptedMidiInputs(std::vector<std::string> devices = {}) : devices_(std::move(devices)) {}

  UserMessage Open(MidiState& state, std::function<void()> notify) override {
    state_ = &state;
    notify_ = std::move(notify);
    if (!state.queue) state.queue = std::make_shared<MidiEventQueue>();
    if (!devices_.empty()) state.deviceNames = devices_;
    return {};
  }

  // Queues `messages` (packed short messages) from device `device`, then notifies once, as the
  // driver's callback does after queueing. Returns false when the queue was full.
  bool Send(const std::vector<uint32_t>& messages, int device = 0) {
    bool queued = true;
    for (uint32_t message : messages) {
      MidiEvent event;
      event.device = device;
      event.message = message;
      queued = pushEvent(*state_->queue, event) && queued;
    }
    if (notify_) notify_();
    return queued;
  }

 private:
  std::vector<std::string> devices_;
  MidiState* state_ = nullptr;
  std::function<void()> notify_;
};

}  // namespace sonimox
