// EngineTick and MixFrames allocate nothing: every operator new of this test program is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/mixer.h"
#include "engine/voice.h"
#include "feature_song.h"

namespace {
// Relaxed increments are enough for a plain count. Each test reads it before and after a stretch
// of engine calls, so any allocation in that stretch shows up as a difference.
std::atomic<long> allocations{0};  // this test program's own counter
}

// Replacing the global operator new routes every allocation in the program through this counter,
// including those from the test framework, the engine and the standard library. A zero-byte
// request asks malloc for one byte so that a usable non-null pointer comes back, and failure
// throws as operator new must.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Forwards to the counting operator new, so each array allocation is counted exactly once.
void* operator new[](std::size_t size) {
  return operator new(size);
}
// The deletes only pair with malloc and leave the counter alone, because the tests check
// allocations only.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace sonimox {
namespace {

TEST(EngineTickAllocation, CounterSeesAllocations) {
  const long before = allocations.load();
  void* p = ::operator new(16);  // a call, not a new-expression: it cannot be optimised away
  ::operator delete(p);
  EXPECT_EQ(allocations.load(), before + 1);
}

// The snapshot is taken after the song is built and play has started, so setup allocations are
// excluded. Three phases follow: song play with its loops, pattern play, and a note on with all 16
// channels in use.
TEST(EngineTickAllocation, FeatureSongTicksAllocateNothing) {
  Song song;
  PlaybackEngine engine{song};
  testing::BuildFeatureSong(engine);
  ASSERT_TRUE(StartSongPlay(engine, 0));
  const long before = allocations.load();
  for (int t = 0; t < 3000; ++t) EngineTick(engine);  // song play with loops, every effect type
  PlayPattern(engine);
  for (int t = 0; t < 600; ++t) EngineTick(engine);  // pattern play
  NoteOn(engine, 7, 2, 50);
  engine.channelsInUse = 16;
  for (int t = 0; t < 100; ++t) EngineTick(engine);
  EXPECT_EQ(allocations.load(), before);
}

}  // namespace
}  // namespace sonimox

namespace sonimox {
namespace {

// The mixer is created with make_unique before the snapshot. Echo is set on every channel. The
// calls alternate between 7400 frames and kMixBufferFrames, so both shorter and full mixes are
// covered.
TEST(MixFramesAllocation, MixingAndItsTicksAllocateNothing) {
  Song song;
  PlaybackEngine engine{song};
  testing::BuildFeatureSong(engine);
  song.subsongs[0].echo.fill(90);
  auto mixer = std::make_unique<MixerState>();
  StartMixer(engine, *mixer);
  ASSERT_TRUE(StartSongPlay(engine, 0));
  const long before = allocations.load();
  for (int call = 0; call < 60; ++call) MixFrames(engine, *mixer, call % 2 ? 7400 : kMixBufferFrames);
  EXPECT_EQ(allocations.load(), before);
}

TEST(MixFramesAllocation, LiveNotesAndReleasesAllocateNothing) {
  Song song;
  PlaybackEngine engine{song};
  testing::BuildFeatureSong(engine);
  auto mixer = std::make_unique<MixerState>();
  StartMixer(engine, *mixer);
  engine.channelsInUse = 6;
  const long before = allocations.load();
  for (int call = 0; call < 200; ++call) {
    // Starts channel call % 6 with instrument 1 + call % 5 and note 30 + call % 40. It then
    // releases channel (call + 3) % 6, which is never the channel just started. The mix between
    // them has uneven lengths: 37 + call * 13 % 500 gives 37, 50, 63 and so on, and call 40 gives
    // 37 + 20 = 57.
    LiveNoteOn(engine, call % 6, 1 + call % 5, 30 + call % 40);
    MixFrames(engine, *mixer, 37 + call * 13 % 500);
    ReleaseVoice(engine, (call + 3) % 6);
    MixFrames(engine, *mixer, 64);
  }
  EXPECT_EQ(allocations.load(), before);
}

}  // namespace
}  // namespace sonimox
