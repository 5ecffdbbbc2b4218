// A sample longer than 2^23 frames (about 190 seconds) plays to its end like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/mixer.h"
#include "engine/voice.h"

namespace sonimox {
namespace {

TEST(LongSample, TwoHundredSecondSamplePlaysItsLastSecond) {
  constexpr int kSeconds = 200;
  constexpr int kFrames = kSeconds * kOutputRate;
  static_assert(int64_t{kFrames} * 256 > INT32_MAX, "the end lies beyond what 24.8 in 32 bits holds");
  constexpr int16_t kLoud = 12000;

  Song song;
  NewSong(song);
  PlaybackEngine engine{song};
  auto mixer = std::make_unique<MixerState>();
  StartMixer(engine, *mixer);
  engine.channelsInUse = 1;

  // Silence but for the last second.
  Instrument& in = song.Instr(0);
  in.sampleData.assign(size_t(kFrames), 0);
  std::fill(in.sampleData.end() - kOutputRate, in.sampleData.end(), kLoud);
  in.startPoint = in.loopPoint = 0;
  in.endPoint = kFrames;
  in.loopFlg = in.bidirLoopFlg = 0;

  NoteOn(engine, 0, 1, 90);   // about one frame of the sample per output frame
  engine.frameCountdown = 0;  // the first tick (which sets the pitch) comes at once
  const ChannelState& ch = engine.channels[0];
  ASSERT_EQ(ch.endPos, int64_t{kFrames} * 256);

  // Rendered in the timer path's portions until the voice has finished, or well after its end.
  constexpr int kPortion = 7400;
  int64_t rendered = 0, firstLoud = -1, lastLoud = -1, step = 0, limit = 0;
  bool passedTwoPow23 = false;
  do {
    MixFrames(engine, *mixer, kPortion);
    for (int i = 0; i < kPortion; ++i) {
      if (mixer->mixBuffer[size_t(2 * i)] == 0) continue;
      if (firstLoud < 0) firstLoud = rendered + i;
      lastLoud = rendered + i;
    }
    rendered += kPortion;
    passedTwoPow23 |= ch.samplePos > (int64_t{1} << 31);
    if (step == 0) {
      // The note's pitch decides how fast the frames go by.
      step = int64_t{ch.freq} * 256 / kOutputRate;
      ASSERT_GT(step, 128);
      limit = int64_t{kFrames} * 256 / step + 2 * kOutputRate;
    }
  } while (ch.samplePos != -1 && rendered < limit);
  EXPECT_TRUE(passedTwoPow23);
  ASSERT_EQ(ch.samplePos, -1) << "the voice still plays two seconds after the sample's end";

  // A second of the sample lasts 44100 * 256 / step output frames and starts after 199 seconds.
  const int64_t loudStart = int64_t{kFrames - kOutputRate} * 256 / step;
  const int64_t end = int64_t{kFrames} * 256 / step;
  ASSERT_GE(firstLoud, 0) << "the last second was never heard";
  EXPECT_NEAR(double(firstLoud), double(loudStart), 60.0);  // the crossfade after a tick may lead
  EXPECT_NEAR(double(lastLoud), double(end), 60.0);
}

// The last three seconds of a sample longer than 2^24 frames (where 24.8 positions pass 2^32),
// looping back and forth over its last two, sound exactly as the same three seconds do on their own.
TEST(LongSample, EndOfASampleBeyondTwoPow24FramesSoundsAsTheSameFramesAlone) {
  constexpr int kFrames = 400 * kOutputRate;
  static_assert(kFrames > (1 << 24), "positions beyond 2^32 in 24.8");
  constexpr int kTail = 3 * kOutputRate;
  std::vector<int16_t> tail(static_cast<size_t>(kTail));
  for (int k = 0; k < kTail; ++k) tail[size_t(k)] = int16_t((k * 37) % 20000 - 10000);

  struct Player {
    Song song;
    PlaybackEngine engine{song};
    std::unique_ptr<MixerState> mixer = std::make_unique<MixerState>();
    Player(std::vector<int16_t> frames, int start) {
      NewSong(song);
      StartMixer(engine, *mixer);
      engine.channelsInUse = 1;
      Instrument& in = song.Instr(0);
      in.endPoint = int32_t(frames.size());
      in.sampleData = std::move(frames);
      in.startPoint = start;
      in.loopPoint = start + kOutputRate;
      in.loopFlg = in.bidirLoopFlg = 1;
      NoteOn(engine, 0, 1, 90);
      engine.frameCountdown = 0;
    }
  };
  std::vector<int16_t> whole(size_t(kFrames), 0);
  std::copy(tail.begin(), tail.end(), whole.end() - kTail);
  Player alone(tail, 0);
  Player long_(std::move(whole), kFrames - kTail);

  constexpr int kPortion = 7400;
  bool backward = false;
  for (int portion = 0; portion < 6 * kOutputRate / kPortion; ++portion) {
    MixFrames(alone.engine, *alone.mixer, kPortion);
    MixFrames(long_.engine, *long_.mixer, kPortion);
    ASSERT_TRUE(std::equal(alone.mixer->mixBuffer.begin(), alone.mixer->mixBuffer.begin() + 2 * kPortion,
                           long_.mixer->mixBuffer.begin()))
        << "portion " << portion;
    ASSERT_EQ(long_.engine.channels[0].samplePos - alone.engine.channels[0].samplePos,
              int64_t{kFrames - kTail} * 256);
    backward |= long_.engine.channels[0].direction == 1;
  }
  EXPECT_TRUE(backward);
}

}  // namespace
}  // namespace sonimox
