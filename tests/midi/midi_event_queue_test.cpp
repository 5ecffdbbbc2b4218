// The MIDI event ring: order, wrap-around, the full queue, and one producer against one consumer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "midi/midi_event_queue.h"

namespace sonimox {
namespace {

MidiEvent Numbered(uint32_t n) {
  MidiEvent e;
  e.isError = int32_t(n & 1);
  e.device = int32_t(n % 8);
  e.timestamp = ~n;
  e.message = n;
  return e;
}

void ExpectNumbered(const MidiEvent& e, uint32_t n) {
  EXPECT_EQ(e.message, n);
  EXPECT_EQ(e.timestamp, ~n);
  EXPECT_EQ(e.device, int32_t(n % 8));
  EXPECT_EQ(e.isError, int32_t(n & 1));
}

TEST(MidiEvent, PacksStatusAndDataBytes) {
  MidiEvent e;
  e.message = PackMidiMessage(0x93, 60, 127);
  EXPECT_EQ(e.message, 0x7F3C93u);
  EXPECT_EQ(e.Status(), 0x93);
  EXPECT_EQ(e.Data1(), 60);
  EXPECT_EQ(e.Data2(), 127);
}

TEST(MidiEventQueue, KeepsOrderAcrossTheEndOfTheRing) {
  auto queue = std::make_unique<MidiEventQueue>();
  MidiEvent out;
  EXPECT_FALSE(popEvent(*queue, out));
  uint32_t pushed = 0, popped = 0;
  // Batches of uneven size walk both positions round the ring several times.
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 977; ++i) ASSERT_TRUE(pushEvent(*queue, Numbered(pushed++)));
    for (int i = 0; i < 977; ++i) {
      ASSERT_TRUE(popEvent(*queue, out));
      ExpectNumbered(out, popped++);
    }
  }
  EXPECT_FALSE(popEvent(*queue, out));
  EXPECT_EQ(queue->count.load(), 0);
  EXPECT_FALSE(queue->overflow.load());
}

TEST(MidiEventQueue, AFullQueueDropsTheNewEventAndSetsOverflow) {
  auto queue = std::make_unique<MidiEventQueue>();
  for (uint32_t i = 0; i < 3200; ++i) ASSERT_TRUE(pushEvent(*queue, Numbered(i)));
  EXPECT_FALSE(queue->overflow.load());
  EXPECT_FALSE(pushEvent(*queue, Numbered(5000)));
  EXPECT_FALSE(pushEvent(*queue, Numbered(5001)));
  EXPECT_TRUE(queue->overflow.load());
  EXPECT_EQ(queue->count.load(), 3200);

  MidiEvent out;
  for (uint32_t i = 0; i < 3200; ++i) {
    ASSERT_TRUE(popEvent(*queue, out));
    ExpectNumbered(out, i);
  }
  EXPECT_FALSE(popEvent(*queue, out));
  // Room again; the flag stays set.
  EXPECT_TRUE(pushEvent(*queue, Numbered(7)));
  EXPECT_TRUE(queue->overflow.load());
}

// One thread pushes a million events in bursts of up to 4000 while another pops: every event the
// producer got in arrives, once, in order, intact; an event is dropped only when the queue is
// full, and then the overflow flag says so.
TEST(MidiEventQueue, OneProducerOneConsumerLoseNothingTheyAccepted) {
  constexpr uint32_t kEvents = 1'000'000;
  auto queue = std::make_unique<MidiEventQueue>();
  std::vector<uint32_t> accepted;
  accepted.reserve(kEvents);
  std::atomic<bool> producerDone{false};
  std::atomic<int> rejectedWhileNotFull{0};

  std::thread producer([&] {
    uint32_t burstSeed = 12345;
    for (uint32_t i = 0; i < kEvents;) {
      burstSeed = burstSeed * 1103515245u + 12345u;
      const uint32_t burst = 1 + (burstSeed >> 8) % 4000;  // some bursts overfill the ring
      for (uint32_t b = 0; b < burst && i < kEvents; ++b, ++i) {
        const bool wasFull = queue->count.load() >= MidiEventQueue::capacity;
        if (pushEvent(*queue, Numbered(i)))
          accepted.push_back(i);
        else if (!wasFull && queue->count.load() < MidiEventQueue::capacity)
          rejectedWhileNotFull.fetch_add(1);  // the count can only fall meanwhile: a fault
      }
      // Let the consumer drain most of it, so that pushes and pops overlap at every fill level.
      while (queue->count.load() > 1000) std::this_thread::yield();
    }
    producerDone.store(true);
  });

  std::vector<uint32_t> received;
  received.reserve(kEvents);
  MidiEvent out;
  bool intact = true;
  for (;;) {
    if (popEvent(*queue, out)) {
      intact = intact && out.timestamp == ~out.message && out.device == int32_t(out.message % 8);
      received.push_back(out.message);
    } else if (producerDone.load()) {
      if (!popEvent(*queue, out)) break;
      received.push_back(out.message);
    }
  }
  producer.join();

  EXPECT_TRUE(intact);
  EXPECT_EQ(rejectedWhileNotFull.load(), 0);
  ASSERT_EQ(received.size(), accepted.size());
  EXPECT_TRUE(received == accepted);
  EXPECT_EQ(queue->overflow.load(), accepted.size() < kEvents);
  EXPECT_GT(accepted.size(), kEvents / 2);  // most bursts fit: the ring was not just full
}

// With a producer that waits for room, all million events arrive in order.
TEST(MidiEventQueue, AProducerThatWaitsForRoomDeliversEveryEvent) {
  constexpr uint32_t kEvents = 1'000'000;
  auto queue = std::make_unique<MidiEventQueue>();
  std::thread producer([&] {
    for (uint32_t i = 0; i < kEvents; ++i)
      while (!pushEvent(*queue, Numbered(i))) std::this_thread::yield();
  });
  uint32_t next = 0;
  bool inOrder = true;
  MidiEvent out;
  while (next < kEvents) {
    if (!popEvent(*queue, out)) continue;
    inOrder = inOrder && out.message == next && out.timestamp == ~next;
    ++next;
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_FALSE(popEvent(*queue, out));
}

}  // namespace
}  // namespace sonimox
