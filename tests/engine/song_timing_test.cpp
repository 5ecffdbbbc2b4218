// A new song played through the mixer: rows of 8 ticks of 689 frames, then play stops.
#include <gtest/gtest.h>

#include <memory>

#include "engine/mixer.h"

namespace sonimox {
namespace {

TEST(SongTiming, NewSongRowsAreEightTicksOf689Frames) {
  Song song;
  PlaybackEngine engine(song);
  NewSong(engine);
  auto mixer = std::make_unique<MixerState>();
  StartMixer(engine, *mixer);  // the tick countdown that was running: 2200 frames
  long frame = 0;
  std::vector<long> rowStarts;
  engine.onTriggerCell = [&](int channel, const PatternCell&) {
    if (channel == 0) rowStarts.push_back(frame);
  };
  PlaySong(engine, 0);
  while (engine.playing && frame < 2200 + 65L * 8 * 689) {
    MixFrames(engine, *mixer, 1);  // one frame at a time: the tick lands on its exact frame
    ++frame;
  }
  ASSERT_EQ(rowStarts.size(), 64u);
  EXPECT_EQ(rowStarts[0], 2200);  // frames 0..2199 finish the tick in progress
  for (size_t r = 1; r < rowStarts.size(); ++r) ASSERT_EQ(rowStarts[r] - rowStarts[r - 1], 8 * 689) << r;
  EXPECT_FALSE(engine.playing);
  EXPECT_EQ(engine.songBar, 0);
  EXPECT_EQ(engine.songRow, 0);
}

}  // namespace
}  // namespace sonimox
