// Render to disk: the WAV stream, its length, progress and cancel, write failures, determinism.
#include "engine/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/test_songs.h"

namespace sonimox {
namespace {

// A fresh engine and mixer as right after the audio output started.
struct Rig {
  Song song;
  PlaybackEngine engine{song};
  std::unique_ptr<MixerState> mixer = std::make_unique<MixerState>();
  // Every byte the sink receives, appended in arrival order so that offsets match the file.
  std::vector<uint8_t> bytes;
  // The size of each sink call, one entry per call, so that a test can count how many writes a
  // render made.
  std::vector<size_t> writes;

  Rig() { NewSong(engine); }
  // Seeding random with 1 before StartMixer lets two fresh Rigs render identical bytes, which the
  // determinism test depends on.
  void Start() {
    engine.random.Seed(1);
    StartMixer(engine, *mixer);
  }
  // The lambda captures this, so the Rig must stay where it is and outlive every render that uses
  // the sink; it never reports a failed write.
  WavSink Sink() {
    return [this](const uint8_t* d, size_t n) {
      bytes.insert(bytes.end(), d, d + n);
      writes.push_back(n);
      return true;
    };
  }
  // Reads a little-endian signed sample after the 44-byte header: 4 bytes per frame, left at
  // offset 0 and right at offset 2. For example, frame 2 on the right side starts at 44 + 8 + 2 =
  // 54.
  int16_t Sample(size_t frame, int side) const {
    const size_t at = 44 + frame * 4 + size_t(side) * 2;
    return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
  }
};

// The 1764000 data bytes are 10 s at 176400 bytes per second, which is 441000 frames of 4 bytes.
TEST(RenderToWav, TenSecondsGiveTheHeaderAndTenSecondsOfFrames) {
  Rig rig;
  rig.Start();
  ASSERT_EQ(RenderToWav(rig.engine, *rig.mixer, 10, rig.Sink()), RenderStatus::ok);
  ASSERT_EQ(rig.bytes.size(), 44u + 1764000u);
  const uint8_t header[44] = {'R', 'I', 'F', 'F', 0xC4, 0xEA, 0x1A, 0x00, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                              16,  0,   0,   0,   1,    0,    2,    0,    0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
                              4,   0,   16,  0,   'd',  'a',  't',  'a',  0xA0, 0xEA, 0x1A, 0x00};
  EXPECT_TRUE(std::equal(header, header + 44, rig.bytes.begin()));
  // Written in large pieces, not frame by frame.
  EXPECT_LE(rig.writes.size(), 5u);
  // Bytes 40..43 of the header hold the data size little-endian: 3600 × 176400 = 635040000 for an
  // hour, which still fits in 32 bits.
  EXPECT_EQ(WavHeader(3600)[40] | WavHeader(3600)[41] << 8 | WavHeader(3600)[42] << 16 |
                uint32_t(WavHeader(3600)[43]) << 24,
            3600u * 176400u);
}

// Even with a loop and an end bar set, a render leaves play stopped and the position back at the
// start row, 5 in bar 0.
TEST(RenderToWav, StopsSongPlayAtTheStartPositionAfterwards) {
  Rig rig;
  rig.song.subsongs[0].startRow = 5;
  rig.song.subsongs[0].songLoop = 1;
  rig.song.subsongs[0].endBar = 2;
  rig.Start();
  ASSERT_EQ(RenderToWav(rig.engine, *rig.mixer, 1, rig.Sink()), RenderStatus::ok);
  EXPECT_FALSE(rig.engine.playing);
  EXPECT_FALSE(rig.engine.paused);
  EXPECT_FALSE(rig.engine.patternMode);
  EXPECT_EQ(rig.engine.songBar, 0);
  EXPECT_EQ(rig.engine.songRow, 5);
}

TEST(RenderToWav, FirstRowSoundsOnceTheTickInProgressEnds) {
  Rig rig;
  testing::BuildBusySong(rig.engine);
  // Nothing triggers until that countdown runs out, so left frames 0..2199 must be exactly zero
  // and some frame within the next 100 must be nonzero.
  rig.Start();  // the frame countdown starts at 2200
  ASSERT_EQ(RenderToWav(rig.engine, *rig.mixer, 1, rig.Sink()), RenderStatus::ok);
  for (size_t f = 0; f < 2200; ++f) ASSERT_EQ(rig.Sample(f, 0), 0) << f;
  bool sounds = false;
  for (size_t f = 2200; f < 2300; ++f) sounds |= rig.Sample(f, 0) != 0;
  EXPECT_TRUE(sounds);
}

// Both bounds are rejected before the header is written, so no byte reaches the sink.
TEST(RenderToWav, RejectsLengthsOutsideOneToThreeThousandSixHundredSeconds) {
  Rig rig;
  rig.Start();
  EXPECT_EQ(RenderToWav(rig.engine, *rig.mixer, 0, rig.Sink()), RenderStatus::badLength);
  EXPECT_EQ(RenderToWav(rig.engine, *rig.mixer, 3601, rig.Sink()), RenderStatus::badLength);
  EXPECT_TRUE(rig.bytes.empty());
}

TEST(RenderToWav, ReportsProgressPerChunkAndCanBeCancelled) {
  Rig rig;
  rig.Start();
  std::vector<std::pair<int, int>> seen;
  // Five seconds are reported as a total of 10 progress steps, one per half second. Returning
  // false when done reaches 3 cancels the render after the third step.
  const auto status = RenderToWav(rig.engine, *rig.mixer, 5, rig.Sink(), [&](int done, int total) {
    seen.emplace_back(done, total);
    return done < 3;
  });
  EXPECT_EQ(status, RenderStatus::cancelled);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 10}, {2, 10}, {3, 10}}));
  EXPECT_LT(rig.bytes.size(), 44u + 5u * 176400u);
  EXPECT_FALSE(rig.engine.playing);
}

TEST(RenderToWav, StopsAtTheFirstFailedWrite) {
  Rig rig;
  rig.Start();
  int calls = 0;
  // The first call succeeds and the second fails. The render must stop there with exactly two
  // calls and leave play stopped.
  const WavSink failing = [&](const uint8_t*, size_t) { return ++calls < 2; };
  EXPECT_EQ(RenderToWav(rig.engine, *rig.mixer, 60, failing), RenderStatus::writeFailed);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(rig.engine.playing);
}

// Two renders in fresh Rigs must match byte for byte. Afterwards every channel is left without an
// instrument and the left echo line is all zeros, yet the output is not silent.
TEST(RenderCommand, IsDeterministicAndLeavesSilentChannelsAndEmptyEchoLines) {
  auto render = [](std::vector<uint8_t>& out) {
    Rig rig;
    testing::BuildBusySong(rig.engine);
    rig.Start();
    ASSERT_EQ(RenderCommand(rig.engine, *rig.mixer, 3, rig.Sink()), RenderStatus::ok);
    for (const ChannelState& ch : rig.engine.channels) EXPECT_EQ(ch.instrument, -1);
    EXPECT_TRUE(std::all_of(rig.mixer->echoBufferLeft.begin(), rig.mixer->echoBufferLeft.end(),
                            [](int16_t v) { return v == 0; }));
    out = rig.bytes;
  };
  std::vector<uint8_t> first, second;
  render(first);
  render(second);
  ASSERT_EQ(first.size(), 44u + 3u * 176400u);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(std::any_of(first.begin() + 44, first.end(), [](uint8_t b) { return b != 0; }));
}

}  // namespace
}  // namespace sonimox
