// How long a song plays (the sequencer alone) and how long a render until the song's end lasts:
// the song up to its end position or its last jump back to the loop, then the echo tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render.h"
#include "engine/song_length.h"

namespace sonimox {
namespace {

// With the values shown this is 352768 frames, and 689 is the frames per tick at 120 bpm.
constexpr int64_t kBar = 64 * 8 * 689;  // a bar of the new song: 64 rows of 8 ticks at 120 bpm
constexpr int64_t kWait = 2200;         // the tick running when audio starts, before the first row

// Every channel's layout entries of one row each: 256 rows, four bars.
void ShortLayouts(Song& s, int channel) {
  // Every layout entry of the channel becomes one row long. This is how the start and loop bars
  // below end up outside what that channel's layout reaches.
  for (LayoutEntry& e : s.subsongs[0].layout[size_t(channel)]) e.length = 1;
}

TEST(SongLength, FollowsTempoGrooveStartEndLoopAndLayouts) {
  struct Case {
    const char* what;
    void (*edit)(Song&);
    int loops;
    SongLength::End end;
    int64_t frames;
  };
  // Row-based ends count rows from where playback starts. Start row 5 leaves 59 rows. A loop back
  // to row 32 replays half a bar on each of the two extra passes, giving kBar + kBar.
  const Case cases[] = {
      {"new song", [](Song&) {}, 1, SongLength::End::endPosition, kBar},
      {"song loop", [](Song& s) { s.subsongs[0].songLoop = 1; }, 1, SongLength::End::loop, kBar},
      {"song loop three times", [](Song& s) { s.subsongs[0].songLoop = 1; }, 3, SongLength::End::loop,
       3 * kBar},
      {"loop from row 32, three times",
       [](Song& s) {
         s.subsongs[0].songLoop = 1;
         s.subsongs[0].loopRow = 32;
       },
       3, SongLength::End::loop, kBar + 2 * kBar / 2},
      {"groove keeps pairs", [](Song& s) { s.subsongs[0].groove = 3; }, 1, SongLength::End::endPosition,
       kBar},
      {"start row 5", [](Song& s) { s.subsongs[0].startRow = 5; }, 1, SongLength::End::endPosition,
       59 * 8 * 689},
      {"tempo 0", [](Song& s) { s.subsongs[0].bpm = 0; }, 1, SongLength::End::endPosition, 64 * 8 * 2200},
      {"end at the start", [](Song& s) { s.subsongs[0].endBar = 0; }, 1, SongLength::End::endPosition, 0},
      {"end before start", [](Song& s) { s.subsongs[0].startBar = 2; }, 1, SongLength::End::never, 0},
      {"loop after the end, twice",
       [](Song& s) {
         s.subsongs[0].songLoop = 1;
         s.subsongs[0].loopBar = 3;
       },
       2, SongLength::End::never, 0},
      {"start beyond a channel's layout",
       [](Song& s) {
         ShortLayouts(s, 3);
         s.subsongs[0].startBar = 10;
         s.subsongs[0].endBar = 11;
       },
       1, SongLength::End::noStart, 0},
      {"loop beyond a channel's layout",
       [](Song& s) {
         ShortLayouts(s, 2);
         s.subsongs[0].songLoop = 1;
         s.subsongs[0].loopBar = 10;
       },
       1, SongLength::End::loopNotFound, kBar},
      {"CHNG BPM in the first row",
       [](Song& s) {
         // Command 74 is CHNG BPM, the first of the last three names: 14 + 4 * 11 + 16 = 74. The
         // expected length is one tick at 689 frames followed by the other 511 ticks of the bar at
         // 375.
         PatternCell& c = s.Cell(1, 0);
         c.note = 30;
         c.instrument = 1;
         c.command = 74;
         c.param = 250;  // limited to 220: 375 frames a tick, from the tick after next
         s.subsongs[0].layout[0][0].pattern = 1;
       },
       1, SongLength::End::endPosition, 689 + (64 * 8 - 1) * 375},
  };
  for (const Case& c : cases) {
    Song song;
    PlaybackEngine engine(song);
    NewSong(engine);
    c.edit(song);
    // Only the copy of the song passed in is measured. The check after the EXPECTs confirms its
    // tempo field is left as the edit set it.
    const SongLength len = MeasureSongLength(song, 0, {.loops = c.loops});
    EXPECT_EQ(len.end, c.end) << c.what;
    // For never and noStart no frame count is defined, so only the kind of end is checked.
    if (c.end != SongLength::End::never && c.end != SongLength::End::noStart)
      EXPECT_EQ(len.frames, c.frames) << c.what;
    EXPECT_EQ(song.subsongs[0].bpm == 0 || song.subsongs[0].bpm == 120, true)
        << "the song itself is untouched";
  }
}

// A new song whose channel 0 plays a saw from row 0 with echo `echo` (0..255).
void SoundingSong(PlaybackEngine& engine, int echo) {
  // Instrument 0 gets preset wave 4 with every reset flag set, so a note-on copies the wave into
  // the channel. The note goes in row 0 of pattern 1, which channel 0's first layout entry then
  // plays.
  NewSong(engine);
  Song& s = engine.song;
  Instrument& instr = s.Instr(0);
  instr.waves[0] = PresetWaves()[4].points;
  instr.resetWave.fill(1);
  PatternCell& cell = s.Cell(1, 0);
  cell.note = 36;
  cell.instrument = 1;
  s.subsongs[0].layout[0][0].pattern = 1;
  s.subsongs[0].echo[0] = uint8_t(echo);
  s.subsongs[0].echoDelay = 11025;
}

struct Rendered {
  RenderPlan plan;
  RenderResult result;
  std::vector<int16_t> samples;
  // The tail is whatever the render produced beyond the planned song frames: the echo decay plus
  // the crossfade.
  int64_t Tail() const { return result.frames - plan.songFrames; }
};

Rendered Render(PlaybackEngine& engine, const RenderLength& length) {
  Rendered r;
  auto mixer = std::make_unique<MixerState>();
  // Seeding the random generator with 1 makes two renders of the same song produce identical
  // samples. The comparison of the two renders in the last test relies on this.
  engine.random.Seed(1);
  StartMixer(engine, *mixer);
  ResetChannels(engine);
  r.plan = PlanRender(engine, length);
  // Frames arrive as interleaved stereo, so each frame appends two samples. The sink returns true
  // for every block.
  const FrameSink sink = [&r](const int16_t* s, size_t frames) {
    r.samples.insert(r.samples.end(), s, s + 2 * frames);
    return true;
  };
  r.result = RenderFrames(engine, *mixer, r.plan, sink);
  return r;
}

TEST(RenderUntilEnd, LastsUntilTheSongEndsAndItsEchoFallsSilent) {
  // The tail is capped at kMaxTailSeconds of output frames. The long-echo case expects exactly
  // this cap.
  constexpr int64_t kTailCap = int64_t{kMaxTailSeconds} * kOutputRate;
  struct Case {
    const char* what;
    void (*edit)(Song&);
    int echo;
    int loops;
    RenderStatus status;
    int64_t songFrames;  // before the tail
    int64_t tailAtLeast, tailAtMost;
  };
  const Case cases[] = {
      // Without echo only the 50 frames of the crossfade that takes the voices out follow.
      {"end position, no echo", [](Song&) {}, 0, 1, RenderStatus::ok, kWait + kBar, 1, 51},
      {"end position with echo", [](Song&) {}, 120, 1, RenderStatus::ok, kWait + kBar, kOutputRate,
       kTailCap - 1},
      {"loop played once", [](Song& s) { s.subsongs[0].songLoop = 1; }, 0, 1, RenderStatus::ok, kWait + kBar,
       1, 51},
      {"loop played three times", [](Song& s) { s.subsongs[0].songLoop = 1; }, 0, 3, RenderStatus::ok,
       kWait + 3 * kBar, 1, 51},
      {"long echo tail, cut at the tail's limit",
       [](Song& s) {
         s.subsongs[0].echoDelay = 60000;
         s.subsongs[0].amplification = 999;
       },
       255, 1, RenderStatus::ok, kWait + kBar, kTailCap, kTailCap},
      {"loop that cannot be found",
       [](Song& s) {
         ShortLayouts(s, 2);
         s.subsongs[0].songLoop = 1;
         s.subsongs[0].loopBar = 10;
       },
       0, 1, RenderStatus::loopNotFound, 0, 0, 0},
      {"start beyond a channel's layout",
       [](Song& s) {
         ShortLayouts(s, 3);
         s.subsongs[0].startBar = 10;
         s.subsongs[0].endBar = 11;
       },
       0, 1, RenderStatus::noStart, 0, 0, 0},
      {"end never reached", [](Song& s) { s.subsongs[0].startBar = 2; }, 0, 1, RenderStatus::neverEnds, 0, 0,
       0},
      // 48 seconds a bar at 20 bpm: 200 bars are cut at an hour, without a tail.
      {"longer than an hour",
       [](Song& s) {
         s.subsongs[0].bpm = 20;
         s.subsongs[0].endBar = 200;
       },
       0, 1, RenderStatus::ok, int64_t{kRenderCapSeconds} * kOutputRate, 0, 0},
  };
  // Each case builds a fresh song and engine, so settings from one case cannot leak into the next.
  for (const Case& c : cases) {
    Song song;
    PlaybackEngine engine(song);
    SoundingSong(engine, c.echo);
    c.edit(song);
    const Rendered r = Render(engine, RenderLength::UntilEnd(c.loops));
    EXPECT_EQ(r.result.status, c.status) << c.what;
    EXPECT_EQ(r.plan.songFrames, c.songFrames) << c.what;
    EXPECT_GE(r.Tail(), c.tailAtLeast) << c.what;
    EXPECT_LE(r.Tail(), c.tailAtMost) << c.what;
    // Two samples per frame confirms the sink saw every frame the result reports.
    EXPECT_EQ(int64_t(r.samples.size()), 2 * r.result.frames) << c.what;
    // A finished render leaves the engine stopped, whatever the status.
    EXPECT_FALSE(engine.playing) << c.what;
    if (r.result.frames > 0 && r.Tail() > 0) {
      // The tail ends on its last sound: the final frame is not silent.
      EXPECT_TRUE(r.samples[r.samples.size() - 1] != 0 || r.samples[r.samples.size() - 2] != 0) << c.what;
    }
  }
}

// Both songs are built the same way with echo 120. They differ only in how long they are rendered,
// so their first songFrames must match sample for sample.
TEST(RenderUntilEnd, SongPartIsTheFixedLengthRendersFramesAndTheTailStopsTheNotes) {
  Song a, b;
  PlaybackEngine until(a), fixed(b);
  SoundingSong(until, 120);
  SoundingSong(fixed, 120);
  const Rendered toEnd = Render(until, RenderLength::UntilEnd());
  const Rendered tenSeconds = Render(fixed, RenderLength::Seconds(10));
  ASSERT_EQ(toEnd.result.status, RenderStatus::ok);
  const auto songSamples = size_t(2 * toEnd.plan.songFrames);
  // The fixed render must extend at least a second of stereo samples past the song part, so that
  // the comparisons below index valid samples.
  ASSERT_GT(tenSeconds.samples.size(), songSamples + 2 * kOutputRate);
  EXPECT_TRUE(std::equal(toEnd.samples.begin(), toEnd.samples.begin() + ptrdiff_t(songSamples),
                         tenSeconds.samples.begin()));
  // The fixed render's note keeps sounding past the end; the tail's echo repeats it, softer.
  EXPECT_FALSE(std::equal(toEnd.samples.begin() + ptrdiff_t(songSamples), toEnd.samples.end(),
                          tenSeconds.samples.begin() + ptrdiff_t(songSamples)));
  const auto peak = [](auto first, auto last) {
    int p = 0;
    for (auto it = first; it != last; ++it) p = std::max(p, std::abs(int(*it)));
    return p;
  };
  // One second of output, counted in interleaved samples: two per frame.
  const auto second = ptrdiff_t(2 * kOutputRate);
  const auto tailStart = toEnd.samples.begin() + ptrdiff_t(songSamples);
  // The tail's second second must peak below half the peak of the song's last second. This checks
  // that the tail carries a decaying echo rather than the held note.
  EXPECT_LT(peak(tailStart + second, tailStart + 2 * second), peak(tailStart - second, tailStart) / 2);
}

}  // namespace
}  // namespace sonimox
