// The sequencer: tick and row timing, grooves, start, end and loop handling, mute, pattern play.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/engine.h"

namespace sonimox {
namespace {

// One onTriggerCell call: the fixture's tick count at the time, the channel, and the pattern and
// row read back from the cell. The defaulted == lets EXPECT_EQ compare whole triggers.
struct Trigger {
  int tick, channel, pattern, row;
  bool operator==(const Trigger&) const = default;
};

// A Song whose cells name themselves: bendSpeed = pattern, param = row. Patterns 0..5 exist.
struct SequencerFixture : ::testing::Test {
  Song song;
  PlaybackEngine engine{song};
  std::vector<Trigger> triggers;
  int tick = 0;

  // Each cell carries its own pattern in bendSpeed and its row in param. The callback can then
  // tell where a trigger came from without reading the engine's position.
  SequencerFixture() {
    NewSong(engine);
    song.patterns.resize(6 * 64);
    song.patternNames.resize(6, "P");
    for (int p = 0; p < 6; ++p)
      for (int r = 0; r < 64; ++r) {
        song.Cell(p, r).param = uint8_t(r);
        song.Cell(p, r).bendSpeed = int8_t(p);
      }
    engine.onTriggerCell = [this](int channel, const PatternCell& cell) {
      triggers.push_back({tick, channel, cell.bendSpeed, cell.param});
    };
  }
  Subsong& sub() { return song.subsongs[0]; }
  // tick is incremented after each EngineTick, so triggers fired during the k-th tick of the
  // fixture's life (counting from 0) record tick k.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i, ++tick) EngineTick(engine);
  }
  // Keeps the triggers of one channel in the order they fired.
  std::vector<Trigger> OnChannel(int c) const {
    std::vector<Trigger> out;
    for (const Trigger& t : triggers)
      if (t.channel == c) out.push_back(t);
    return out;
  }
};

TEST(SamplesPerTick, FollowsTheTempo) {
  struct Case {
    int bpm;
    int frames;
  };
  // Bpm 0 gives the 2200 frames that also start StartMixer's countdown. Bpm 60 gives 1378, twice
  // the 689 of 120.
  for (Case c :
       {Case{120, 689}, Case{0, 2200}, Case{10, 8268}, Case{220, 375}, Case{300, 275}, Case{125, 661}})
    EXPECT_EQ(SamplesPerTick(c.bpm), c.frames) << c.bpm;
}

// A new song plays four channels for one bar of 64 rows of 8 ticks, so row r fires on tick 8r.
// After 512 ticks play stops and the position returns to bar 0, row 0.
TEST_F(SequencerFixture, NewSongPlaysBarZeroThenStopsAtTheStart) {
  PlaySong(engine, 0);
  EXPECT_TRUE(engine.playing);
  EXPECT_EQ(engine.samplesPerTick, 689);
  Ticks(64 * 8 + 20);
  for (int c = 0; c < 4; ++c) {
    auto rows = OnChannel(c);
    ASSERT_EQ(rows.size(), 64u) << c;
    for (int r = 0; r < 64; ++r) EXPECT_EQ(rows[size_t(r)], (Trigger{r * 8, c, 0, r}));
  }
  EXPECT_TRUE(OnChannel(4).empty());  // only the channels in use
  EXPECT_FALSE(engine.playing);
  EXPECT_EQ(engine.songBar, 0);
  EXPECT_EQ(engine.songRow, 0);
}

// Play is still on after ticks 0..511, and tick 512, where bar 1 would begin, stops it.
TEST_F(SequencerFixture, PlayStopsOnTheTickThatReachesTheEnd) {
  PlaySong(engine, 0);
  Ticks(64 * 8);
  EXPECT_TRUE(engine.playing);
  Ticks(1);
  EXPECT_FALSE(engine.playing);
}

// Groove g makes even rows last 8 + g ticks and odd rows 8 − g, so each pair stays 16. For
// example, with groove 2 rows fire at ticks 0, 10, 16, 26.
TEST_F(SequencerFixture, GroovesAlternateLongAndShortRows) {
  struct Case {
    int groove, even, odd;
  };
  for (Case g : {Case{0, 8, 8}, Case{1, 9, 7}, Case{2, 10, 6}, Case{3, 11, 5}}) {
    triggers.clear();
    tick = 0;
    sub().groove = g.groove;
    PlaySong(engine, 0);
    Ticks(200);
    auto rows = OnChannel(0);
    ASSERT_GE(rows.size(), 10u);
    for (size_t i = 0; i + 1 < 10; ++i)
      EXPECT_EQ(rows[i + 1].tick - rows[i].tick, (rows[i].row % 2 == 0) ? g.even : g.odd)
          << "groove " << g.groove << " row " << rows[i].row;
  }
}

TEST_F(SequencerFixture, StartPositionInsideTheFirstEntry) {
  sub().startRow = 5;
  PlaySong(engine, 0);
  Ticks(1);
  auto rows = OnChannel(0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].row, 5);
  EXPECT_EQ(engine.channels[0].layoutIndex, 0);
  EXPECT_EQ(engine.channels[0].rowInEntry, 5);
  EXPECT_EQ(engine.songRow, 5);
}

// Bars 0 and 1 (patterns 2 and 3) play; on tick 1024, where the end row would fire, the loop row
// (bar 1, row 0, pattern 3) fires instead. 1544 ticks therefore give 193 rows on channel 1, and
// pattern 4 is never heard.
TEST_F(SequencerFixture, LoopAtAnEntryBoundaryContinuesAtEntryOneAndNeverPlaysTheEndRow) {
  for (int c = 0; c < kChannels; ++c) {
    sub().layout[size_t(c)][0] = {2, 64};
    sub().layout[size_t(c)][1] = {3, 64};
    sub().layout[size_t(c)][2] = {4, 64};
  }
  sub().endBar = 2;
  sub().loopBar = 1;
  sub().songLoop = 1;
  PlaySong(engine, 0);
  Ticks(3 * 64 * 8 + 8);
  auto rows = OnChannel(1);
  ASSERT_EQ(rows.size(), 3u * 64 + 1);
  EXPECT_EQ(rows[64], (Trigger{64 * 8, 1, 3, 0}));
  EXPECT_EQ(rows[128], (Trigger{128 * 8, 1, 3, 0}));  // the loop row, in the end row's tick
  for (const Trigger& t : triggers) EXPECT_NE(t.pattern, 4);
  EXPECT_TRUE(engine.playing);
  EXPECT_EQ(engine.channels[1].layoutIndex, 1);
}

// Each entry starts at row 0 of its pattern and lasts its length: 3 rows of pattern 2, then 2 of
// pattern 5, then pattern 1.
TEST_F(SequencerFixture, ShortEntriesAreWalkedOneAfterAnother) {
  sub().layout[0][0] = {2, 3};
  sub().layout[0][1] = {5, 2};
  sub().layout[0][2] = {1, 64};
  PlaySong(engine, 0);
  Ticks(6 * 8);
  std::vector<std::pair<int, int>> seen;
  for (const Trigger& t : OnChannel(0)) seen.push_back({t.pattern, t.row});
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 2}, {5, 0}, {5, 1}, {1, 0}}));
}

// 80 ticks are 10 rows; mute value 2 plays like 0.
TEST_F(SequencerFixture, MutedChannelGetsNoRows) {
  sub().mute[2] = 1;
  sub().mute[3] = 2;  // only exactly 1 mutes
  PlaySong(engine, 0);
  Ticks(80);
  EXPECT_TRUE(OnChannel(2).empty());
  EXPECT_EQ(OnChannel(3).size(), 10u);
  EXPECT_EQ(OnChannel(1).size(), 10u);
}

// PlayPattern ignores channel 0's mute and layout and plays song.currentPattern on channel 0
// alone. After row 63 it wraps to row 0, and onPatternRow hears every row.
TEST_F(SequencerFixture, PatternPlayLoopsTheCurrentPatternOnChannelZero) {
  sub().mute[0] = 1;
  sub().layout[0][0] = {5, 1};
  song.currentPattern = 3;
  std::vector<int> followed;
  engine.onPatternRow = [&](int row) { followed.push_back(row); };
  PlayPattern(engine);
  Ticks(65 * 8);
  auto rows = OnChannel(0);
  ASSERT_EQ(rows.size(), 65u);
  for (int r = 0; r < 64; ++r) EXPECT_EQ(rows[size_t(r)], (Trigger{r * 8, 0, 3, r}));
  EXPECT_EQ(rows[64].row, 0);
  EXPECT_EQ(triggers.size(), 65u);  // no other channel
  ASSERT_EQ(followed.size(), 65u);
  EXPECT_EQ(followed[0], 0);
  EXPECT_EQ(followed[63], 63);
  EXPECT_TRUE(engine.playing);
}

// Pausing freezes tickCountdown and stops triggers. Row 1 then needs 2 unpaused ticks before the
// pause and 6 after, so it fires on tick 8 + 50 = 58.
TEST_F(SequencerFixture, PauseKeepsTheRowCountdown) {
  PlaySong(engine, 0);
  Ticks(3);  // row 0 entered, 3 ticks in
  const int countdown = engine.tickCountdown;
  SetPause(engine, true);
  Ticks(50);
  EXPECT_EQ(engine.tickCountdown, countdown);
  EXPECT_EQ(OnChannel(0).size(), 1u);
  SetPause(engine, false);
  Ticks(6);
  auto rows = OnChannel(0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].row, 1);
  EXPECT_EQ(rows[1].tick, 8 + 50);
}

// With entries of length 1, channel 7's 256 entries cover 4 bars. Start bar 10 lies beyond them,
// so PlaySong refuses even though only four channels are in use.
TEST_F(SequencerFixture, StartBeyondALayoutDoesNotStart) {
  for (auto& e : sub().layout[7]) e.length = 1;  // channel 7 covers 256 rows only
  sub().startBar = 10;
  PlaySong(engine, 0);
  EXPECT_FALSE(engine.playing);
}

// Channel 9 covers only 4 bars, so loop bar 5 cannot be reached. At the end of bar 0 play stops
// instead of looping, after 64 rows on each of the 4 channels.
TEST_F(SequencerFixture, LoopBeyondALayoutStopsPlay) {
  for (auto& e : sub().layout[9]) e.length = 1;
  sub().loopBar = 5;
  sub().songLoop = 1;
  PlaySong(engine, 0);
  Ticks(64 * 8 + 1);
  EXPECT_FALSE(engine.playing);
  EXPECT_EQ(triggers.size(), 64u * 4);
}

// Channel 1 has 256 one-row entries. It fires 256 rows and then stays silent with layoutIndex one
// past its last entry, while channel 0 plays all 6 bars.
TEST_F(SequencerFixture, ChannelPastItsLastEntryFallsSilent) {
  for (auto& e : sub().layout[1]) e = {2, 1};  // 256 rows: 4 bars
  sub().endBar = 6;
  PlaySong(engine, 0);
  Ticks(6 * 64 * 8);
  EXPECT_EQ(OnChannel(1).size(), 256u);
  EXPECT_EQ(OnChannel(0).size(), 6u * 64);
  EXPECT_EQ(engine.channels[1].layoutIndex, 256);
}

// Only patterns 0..5 exist, so an entry naming 42 fires nothing on channel 0, while channel 1
// fires its 2 rows in 16 ticks.
TEST_F(SequencerFixture, EntryNamingAMissingPatternTriggersNothing) {
  sub().layout[0][0] = {42, 64};
  PlaySong(engine, 0);
  Ticks(16);
  EXPECT_TRUE(OnChannel(0).empty());
  EXPECT_EQ(OnChannel(1).size(), 2u);
}

// Forty is clamped to 16, and the first tick fires a row on all 16 channels.
TEST_F(SequencerFixture, ChannelCountIsKeptWithinSixteen) {
  sub().channelCount = 40;
  PlaySong(engine, 0);
  EXPECT_EQ(engine.channelsInUse, 16);
  Ticks(1);
  EXPECT_EQ(triggers.size(), 16u);
}

// StopSong returns to the start position (bar 0, row 3), and further ticks fire nothing.
TEST_F(SequencerFixture, StopReturnsToTheStartPosition) {
  sub().startBar = 0;
  sub().startRow = 3;
  PlaySong(engine, 0);
  Ticks(40);
  StopSong(engine);
  EXPECT_FALSE(engine.playing);
  EXPECT_EQ(engine.songRow, 3);
  const size_t before = triggers.size();
  Ticks(40);
  EXPECT_EQ(triggers.size(), before);
}

// With entry lengths 10, 20 and then 64 each, row −1 maps to entry −1, row 63. Row 35 = 10 + 20 +
// 5 is entry 2, row 5. Entries 2..255 hold 254 × 64 rows, so row 30 + 254 × 64 is one past the end
// and fails.
TEST_F(SequencerFixture, FindPositionWalksTheEntries) {
  sub().layout[0][0].length = 10;
  sub().layout[0][1].length = 20;
  LayoutPosition p;
  ASSERT_TRUE(FindPosition(engine, 0, -1, p));
  EXPECT_EQ(p.layoutIndex, -1);
  EXPECT_EQ(p.rowInEntry, 63);
  ASSERT_TRUE(FindPosition(engine, 0, 9, p));
  EXPECT_EQ(p.layoutIndex, 0);
  ASSERT_TRUE(FindPosition(engine, 0, 10, p));
  EXPECT_EQ(p.layoutIndex, 1);
  EXPECT_EQ(p.rowInEntry, 0);
  ASSERT_TRUE(FindPosition(engine, 0, 35, p));
  EXPECT_EQ(p.layoutIndex, 2);
  EXPECT_EQ(p.rowInEntry, 5);
  EXPECT_FALSE(FindPosition(engine, 0, 30 + 254 * 64, p));
}

// The other thread sets channelsInUse to 11 while holding engine.lock. PlaySong blocks on the
// lock, and the final 4 shows that it ran after the holder released it.
TEST_F(SequencerFixture, PlaySongWaitsForTheEngineLock) {
  std::atomic<bool> held{false};
  std::thread other([&] {
    EngineLock hold(engine.lock);
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine.channelsInUse = 11;  // PlaySong must see this only after the holder is done
  });
  while (!held) std::this_thread::yield();
  PlaySong(engine, 0);
  other.join();
  EXPECT_TRUE(engine.playing);
  EXPECT_EQ(engine.channelsInUse, 4);  // PlaySong ran after the other thread's change
}

// Each engine keeps its own timing. Bpm 60 doubles the frames per tick, and 20 ticks of ea reach
// row 2 (rows fire at ticks 0, 8, 16), while eb, never ticked, still shows row 63 from PlaySong.
TEST(PlaybackEngine, TwoEnginesOnTwoSongsRunIndependently) {
  Song a, b;
  PlaybackEngine ea{a}, eb{b};
  NewSong(ea);
  NewSong(eb);
  b.subsongs[0].bpm = 60;
  PlaySong(ea, 0);
  PlaySong(eb, 0);
  EXPECT_EQ(ea.samplesPerTick, 689);
  EXPECT_EQ(eb.samplesPerTick, 1378);
  for (int i = 0; i < 20; ++i) EngineTick(ea);
  EXPECT_EQ(ea.songRow, 2);
  EXPECT_EQ(eb.songRow, 63);
}

}  // namespace
}  // namespace sonimox
