// The sound module as the handler of a live render's events.
#pragma once

#include <atomic>
#include <cstdint>

#include "live/live_renderer.h"
#include "midi/midi_module.h"

namespace sonimox {

// Applies each event to the sound module at its frame (ApplyMidiModuleEvent). The counts let the
// screen light its activity light and re-read the Instruments after a program change.
class ModuleEventHandler final : public LiveEventHandler {
 public:
  explicit ModuleEventHandler(MidiState& state) : state_(state) {}
  void Apply(PlaybackEngine& engine, uint32_t message) override {
    events_.fetch_add(1, std::memory_order_relaxed);
    if (ApplyMidiModuleEvent(state_, engine, message))
      programChanges_.fetch_add(1, std::memory_order_relaxed);
  }
  uint64_t Events() const { return events_.load(std::memory_order_relaxed); }
  // Program changes that chose another Instrument.
  uint64_t ProgramChanges() const { return programChanges_.load(std::memory_order_relaxed); }

 private:
  MidiState& state_;
  std::atomic<uint64_t> events_{0};
  std::atomic<uint64_t> programChanges_{0};
};

}  // namespace sonimox
