// The MIDI event ring: push on the driver's thread, pop on the user-interface thread.
#include "midi/midi_event_queue.h"

namespace sonimox {

// A full queue holds all 3200 events; the check reads `count` before the slot is touched, so a
// full queue drops the new event and leaves the stored ones intact.
bool pushEvent(MidiEventQueue& queue, const MidiEvent& event) {
  if (queue.count.load(std::memory_order_acquire) >= MidiEventQueue::capacity) {
    queue.overflow.store(true, std::memory_order_relaxed);
    return false;
  }
  queue.buffer[size_t(queue.writePos)] = event;
  queue.writePos = queue.writePos + 1 == MidiEventQueue::capacity ? 0 : queue.writePos + 1;
  // The increment comes after the slot is written, so the consumer never copies a half-written
  // event.
  queue.count.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool popEvent(MidiEventQueue& queue, MidiEvent& out) {
  if (queue.count.load(std::memory_order_acquire) == 0) return false;
  out = queue.buffer[size_t(queue.readPos)];
  // The decrement comes after the event is copied out, so the producer cannot refill the slot too
  // early.
  queue.count.fetch_sub(1, std::memory_order_acq_rel);
  queue.readPos = queue.readPos + 1 == MidiEventQueue::capacity ? 0 : queue.readPos + 1;
  return true;
}

}  // namespace sonimox
