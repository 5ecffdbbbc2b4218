// Incoming MIDI short messages and the single-producer single-consumer ring that carries them
// from the MIDI driver's thread to the user-interface thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace sonimox {

// One short message as the driver delivered it. 16 bytes, four 32-bit fields.
struct MidiEvent {
  int32_t isError = 0;     // 1 when the driver reported the message as invalid
  int32_t device = 0;      // input device index 0..7
  uint32_t timestamp = 0;  // milliseconds since the input was started; carried along, never used
  uint32_t message = 0;    // status in bits 0..7, first data byte in 8..15, second in 16..23

  int Status() const { return int(message & 0xFF); }
  int Data1() const { return int((message >> 8) & 0xFF); }
  int Data2() const { return int((message >> 16) & 0xFF); }
};
static_assert(sizeof(MidiEvent) == 16);

// Packs status and data bytes the way MidiEvent::message holds them.
constexpr uint32_t PackMidiMessage(int status, int data1 = 0, int data2 = 0) {
  return uint32_t(status & 0xFF) | uint32_t(data1 & 0xFF) << 8 | uint32_t(data2 & 0xFF) << 16;
}

inline constexpr int kMidiQueueCapacity = 3200;

// One producer (the driver's callback) writes at writePos, one consumer (the UI thread) reads at
// readPos; `count` is the only field both sides change, atomically. The producer's acquire load
// of `count` pairs with the consumer's release decrement, so a slot is never overwritten before it
// was read; the consumer's acquire load pairs with the producer's release increment, so a slot is
// never read before it was written.
struct MidiEventQueue {
  static constexpr int capacity = kMidiQueueCapacity;

  std::atomic<int32_t> count{0};
  // Set when an event had to be dropped; written only by the producer, never cleared.
  std::atomic<bool> overflow{false};
  int writePos = 0;  // producer only
  int readPos = 0;   // consumer only
  std::array<MidiEvent, kMidiQueueCapacity> buffer{};
};
static_assert(std::atomic<int32_t>::is_always_lock_free, "the driver's thread must never block");

// Producer side. Returns false (and sets `overflow`) when the queue was full and the event dropped.
bool pushEvent(MidiEventQueue& queue, const MidiEvent& event);
// Consumer side. Returns true when an event was taken into `out`, false when the queue was empty.
bool popEvent(MidiEventQueue& queue, MidiEvent& out);

}  // namespace sonimox
