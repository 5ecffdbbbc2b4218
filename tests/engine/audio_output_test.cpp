// Filling the output ring: first period, cursor movement, wrap, the render cap, a busy lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/audio_output.h"

namespace sonimox {
namespace {

// Renders frames whose left and right samples both carry a running frame number.
struct CountingRenderer {
  std::vector<int16_t> buffer = std::vector<int16_t>(2 * 22050);
  int next = 1;
  std::vector<int> calls;
  const int16_t* operator()(int frames) {
    calls.push_back(frames);
    for (int i = 0; i < frames; ++i) {
      buffer[size_t(2 * i)] = int16_t(next);
      buffer[size_t(2 * i + 1)] = int16_t(next);
      ++next;
    }
    return buffer.data();
  }
};

struct OutputFixture : ::testing::Test {
  Song song;
  PlaybackEngine engine{song};
  CountingRenderer renderer;
  AudioOutput output{engine, [this](int frames) { return renderer(frames); }, nullptr};

  int16_t FrameAt(uint32_t byteOffset) {
    int16_t v;
    std::memcpy(&v, output.Ring().Data() + byteOffset % kRingBytes, 2);
    return v;
  }
};

TEST_F(OutputFixture, FirstPeriodRenders1024FramesAtTheLatency) {
  output.SetLatency(27648);
  output.Ring().SetCursor(1000 * 4);
  EXPECT_EQ(output.FillOutput(), 4096u);
  ASSERT_EQ(renderer.calls, std::vector<int>{1024});
  EXPECT_EQ(FrameAt(4000 + 27648), 1);
  EXPECT_EQ(FrameAt(4000 + 27648 + 1023 * 4), 1024);
  EXPECT_EQ(FrameAt(4000 + 27648 + 1024 * 4), 0);
}

TEST_F(OutputFixture, EachPeriodFillsWhatTheCursorPassed) {
  output.SetLatency(6960);
  output.Ring().SetCursor(0);
  output.FillOutput();
  EXPECT_EQ(output.FillOutput(), 0u);  // the cursor did not move
  output.Ring().SetCursor(3528);      // 882 frames: 20 ms
  EXPECT_EQ(output.FillOutput(), 3528u);
  EXPECT_EQ(renderer.calls, (std::vector<int>{1024, 882}));
  // The second period starts where the first one did: the stretch between the two cursors.
  EXPECT_EQ(FrameAt(6960), 1025);
  EXPECT_EQ(FrameAt(6960 + 881 * 4), 1024 + 882);
}

TEST_F(OutputFixture, AStretchAcrossTheEndIsWrittenInTwoParts) {
  output.SetLatency(27648);
  const uint32_t start = kRingBytes - 27648 - 400;  // destination 400 bytes before the end
  output.Ring().SetCursor(start);
  output.FillOutput();
  output.Ring().SetCursor(start + 2000);
  EXPECT_EQ(output.FillOutput(), 2000u);
  EXPECT_EQ(FrameAt(kRingBytes - 4), 1024 + 100);
  EXPECT_EQ(FrameAt(0), 1024 + 101);
  EXPECT_EQ(FrameAt(1596), 1024 + 500);
}

TEST_F(OutputFixture, CursorWrapCountsTheDistanceAroundTheRing) {
  output.Ring().SetCursor(kRingBytes - 800);
  output.FillOutput();
  output.Ring().SetCursor(800);
  EXPECT_EQ(output.FillOutput(), 1600u);
}

TEST_F(OutputFixture, ABusyLockSkipsPeriodsAndTheNextMakesUpUpToTheCap) {
  output.Ring().SetCursor(0);
  output.TimerCallback();
  ASSERT_EQ(renderer.calls.size(), 1u);
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread other([&] {
    EngineLock hold(engine.lock);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!held) std::this_thread::yield();
  output.Ring().SetCursor(3528);
  const auto before = std::chrono::steady_clock::now();
  output.TimerCallback();  // waits 10 ms for the lock, then gives up
  const auto waited = std::chrono::steady_clock::now() - before;
  output.Ring().SetCursor(7056);
  output.TimerCallback();
  EXPECT_EQ(renderer.calls.size(), 1u);
  EXPECT_GE(waited, std::chrono::milliseconds(9));
  release = true;
  other.join();
  output.Ring().SetCursor(7056 + 3528);
  output.TimerCallback();
  // The periods that could not render left the previous cursor at 0: this one renders the
  // whole gap of three periods.
  ASSERT_EQ(renderer.calls.size(), 2u);
  EXPECT_EQ(renderer.calls[1], 3 * 882);

  output.Ring().SetCursor(7056 + 3528 + 40000);
  output.TimerCallback();
  EXPECT_EQ(renderer.calls.back(), 7400);  // the cap
}

TEST_F(OutputFixture, ADeviceThatReadsPastWhatWasWrittenCountsOneDropoutPerStaleStretch) {
  std::vector<uint8_t> played(4096);
  auto read = [&] { output.Ring().Consume(played.data(), 4096); };
  output.SetLatency(6960);
  output.Ring().SetCursor(0);
  read();               // before the first period: the silence of the start, not a dropout
  output.FillOutput();  // writes up to 4096 + 6960 + 4096 = 15152
  read();
  read();
  EXPECT_EQ(output.Dropouts(), 0);
  output.FillOutput();  // written up to 12288 + 6960 = 19248
  read();               // up to 16384
  EXPECT_EQ(output.Dropouts(), 0);
  read();  // up to 20480: past what was written
  read();  // still stale: the same stretch
  EXPECT_EQ(output.Dropouts(), 1);
  EXPECT_EQ(output.DropoutStart(), 19248);
  output.FillOutput();  // the timer catches up: written up to 24576 + 6960
  read();
  EXPECT_EQ(output.Dropouts(), 1);
  for (int i = 0; i < 3; ++i) read();  // the next stall
  EXPECT_EQ(output.Dropouts(), 2);
  EXPECT_EQ(output.DropoutStart(), 19248);
  EXPECT_EQ(output.Figures().deviceReadBytes, 4096u);
  EXPECT_EQ(output.Figures().worstConsumedBytes, 12288u);
}

TEST_F(OutputFixture, ATimerThatKeepsUpCountsNoDropoutOverLapsOfTheRing) {
  std::vector<uint8_t> played(2048);
  output.SetLatency(6960);
  output.Ring().SetCursor(kRingBytes - 4096);
  output.FillOutput();
  for (int period = 0; period < 1000; ++period) {  // some 4 laps, two reads a period
    output.Ring().Consume(played.data(), 2048);
    output.Ring().Consume(played.data(), 2048);
    output.FillOutput();
  }
  EXPECT_EQ(output.Dropouts(), 0);
  EXPECT_EQ(output.RenderedBytes(), 4096u + 1000u * 4096u);
  // The device reads the render in order: from the first cursor + latency on, the frames from
  // 1025 on (the second period writes over the first one's).
  uint8_t next[4];
  output.Ring().Consume(next, 4);
  int16_t left;
  std::memcpy(&left, next, 2);
  EXPECT_EQ(left, int16_t(1025 + (1000 * 4096 - 6960) / 4));
  // A fresh first period far into the stream goes on from the device's position in the stream.
  output.ResetCursorHistory();
  output.FillOutput();
  for (int period = 0; period < 100; ++period) {
    output.Ring().Consume(played.data(), 2048);
    output.Ring().Consume(played.data(), 2048);
    output.FillOutput();
  }
  EXPECT_EQ(output.Dropouts(), 0);
}

TEST_F(OutputFixture, AStretchBeyondTheRenderCapLeavesAGapThatCountsAsADropout) {
  output.SetLatency(55296);
  output.Ring().SetCursor(0);
  output.FillOutput();
  output.Ring().SetCursor(40000);  // a stall of 227 ms: more than the cap, less than the latency
  output.FillOutput();
  EXPECT_EQ(output.Dropouts(), 1);
  EXPECT_EQ(output.DropoutStart(), 55296 + 29600);
}

TEST(AudioStartMessage, NamesWhatFailedAndWhy) {
  EXPECT_EQ(AudioStartMessage(0, ""), "");
  EXPECT_EQ(AudioStartMessage(3, "No such device"), "Could not open the sound device (No such device)");
}

}  // namespace
}  // namespace sonimox
