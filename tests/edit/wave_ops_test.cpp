// Wave operations: exact rounding and wrapping, the clipboard, presets and publishing.
#include "edit/wave_ops.h"

#include <gtest/gtest.h>

#include "edit/help_ids.h"
#include "edit_fixture.h"

namespace sonimox {
namespace {

// Edits act on wave 3 of the first Instrument. The last note channel is 5, so each published
// result should appear in channel 5's working wave 3 and nowhere else.
struct WaveOps : EditFixture, ::testing::Test {
  WaveOps() {
    song.currentInstrument = 0;
    state.currentWave = 3;
    engine.lastNoteChannel = 5;
  }
  Wave& wave() { return song.Instr(0).waves[3]; }
  Wave& working(int channel = 5) { return engine.channels[size_t(channel)].workWaves[3]; }
};

// Filling a whole wave with one value makes each pointwise result the same at every point, so a
// single value pair describes a case.
Wave Filled(int16_t v) {
  Wave w;
  w.fill(v);
  return w;
}

// The expected values show the arithmetic. louder scales by 10/9 with truncation and clamps to
// ±32767 (30000 to 32767, 1 stays 1). softer scales by 9/10 toward zero (-5 to -4, -32768 to
// -29491). scrollUp and scrollDown subtract or add 256 with int16 wrap (-32768 - 256 gives 32512).
// mixed with the zero clipboard is an arithmetic shift, so -3 becomes -2 and 3 becomes 1.
TEST_F(WaveOps, PointwiseOperationsRoundAndWrapExactly) {
  struct Case {
    WaveOperation op;
    int16_t in, out;
    int help;
  };
  const Case cases[] = {
      {WaveOperation::louder, 900, 1000, kHelpWaveLouder},
      {WaveOperation::louder, 32767, 32767, kHelpWaveLouder},
      {WaveOperation::louder, 30000, 32767, kHelpWaveLouder},
      {WaveOperation::louder, -32768, -32767, kHelpWaveLouder},
      {WaveOperation::louder, -5, -5, kHelpWaveLouder},
      {WaveOperation::louder, 1, 1, kHelpWaveLouder},
      {WaveOperation::softer, 1000, 900, kHelpWaveSofter},
      {WaveOperation::softer, -5, -4, kHelpWaveSofter},
      {WaveOperation::softer, 1, 0, kHelpWaveSofter},
      {WaveOperation::softer, -32768, -29491, kHelpWaveSofter},
      {WaveOperation::flipY, -32768, -32768, kHelpWaveFlippedY},
      {WaveOperation::flipY, 32767, -32767, kHelpWaveFlippedY},
      {WaveOperation::flipY, 5, -5, kHelpWaveFlippedY},
      {WaveOperation::scrollUp, 0, -256, kHelpWaveScrolledUp},
      {WaveOperation::scrollUp, -32768, 32512, kHelpWaveScrolledUp},
      {WaveOperation::scrollDown, 32767, -32513, kHelpWaveScrolledDown},
      {WaveOperation::mixed, -1, -1, kHelpWaveMixed},
      {WaveOperation::mixed, 1, 0, kHelpWaveMixed},
      {WaveOperation::mixed, -3, -2, kHelpWaveMixed},
      {WaveOperation::mixed, 3, 1, kHelpWaveMixed},
      {WaveOperation::paste, 1234, 0, kHelpWavePasted},  // nothing copied yet: the clipboard holds zeros
  };
  for (const Case& c : cases) {
    wave() = Filled(c.in);
    const EditReport r = ApplyWaveOperation(door, c.op);
    EXPECT_EQ(r.help, c.help) << int(c.op) << " " << c.in;
    EXPECT_EQ(wave(), Filled(c.out)) << int(c.op) << " " << c.in;
    EXPECT_EQ(working(), wave()) << "published, op " << int(c.op);
  }
}

// 900 goes to 1000 and back to 900, but 1 stays 1 under louder and then falls to 0 under softer,
// because both scalings truncate.
TEST_F(WaveOps, LouderThenSofterDoesNotRestoreEveryPoint) {
  wave().fill(0);
  wave()[0] = 900;
  wave()[1] = 1;
  ApplyWaveOperation(door, WaveOperation::louder);
  ApplyWaveOperation(door, WaveOperation::softer);
  EXPECT_EQ(wave()[0], 900);
  EXPECT_EQ(wave()[1], 0);
}

// 128 steps of -256 take 0 exactly to -32768. One step more wraps to 32512.
TEST_F(WaveOps, ScrollUpWrapsAroundAfter128Steps) {
  wave().fill(0);
  for (int i = 0; i < 128; ++i) ApplyWaveOperation(door, WaveOperation::scrollUp);
  EXPECT_EQ(wave(), Filled(-32768));
  ApplyWaveOperation(door, WaveOperation::scrollUp);
  EXPECT_EQ(wave(), Filled(32512));
}

// Downsample spreads old point j to point 2j. Each odd point k averages its neighbours, 128k -
// 32767 on the saw. Point 255 wraps round to average old 127 (-255) with old 0 (-32767), giving
// -16511 after truncation.
TEST_F(WaveOps, DownsampleOfSawStretchesAndAverages) {
  ASSERT_EQ(LoadPresetWave(door, 4).help, kHelpWavePreset);  // SAW: 256 i - 32767
  const Wave saw = wave();
  ASSERT_EQ(saw[1], 256 - 32767);
  const EditReport r = ApplyWaveOperation(door, WaveOperation::downsample);
  EXPECT_EQ(r.help, kHelpWaveDownsampled);
  EXPECT_FALSE(WantsFullWaveRefresh(WaveOperation::downsample));
  EXPECT_TRUE(WantsFullWaveRefresh(WaveOperation::upsample));
  for (int j = 0; j < 128; ++j) EXPECT_EQ(wave()[size_t(2 * j)], saw[size_t(j)]) << j;
  for (int k = 1; k <= 253; k += 2) EXPECT_EQ(wave()[size_t(k)], 128 * k - 32767) << k;
  EXPECT_EQ(wave()[255], (-255 - 32767) / 2);  // old 127 and old 0, truncated: -16511
  EXPECT_EQ(wave()[255], -16511);
  EXPECT_EQ(working(), wave());
}

// Upsample keeps the even points and writes them into both halves. Downsample puts them back at
// the even places, but the odd points become averages, so the sine is not restored.
TEST_F(WaveOps, UpsampleThenDownsampleKeepsOnlyTheEvenPoints) {
  LoadPresetWave(door, 6);  // SINE
  const Wave sine = wave();
  ApplyWaveOperation(door, WaveOperation::upsample);
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(wave()[size_t(i)], sine[size_t(2 * i)]);
    EXPECT_EQ(wave()[size_t(128 + i)], sine[size_t(2 * i)]);
  }
  ApplyWaveOperation(door, WaveOperation::downsample);
  for (int j = 0; j < 128; ++j) EXPECT_EQ(wave()[size_t(2 * j)], sine[size_t(2 * j)]);
  EXPECT_EQ(wave()[1], (sine[0] + sine[2]) / 2);
  EXPECT_NE(wave(), sine);
}

// On a ramp where each value equals its index, the first, second and last points show the
// direction and the wrap of each move.
TEST_F(WaveOps, RotationsAndMirrorsMovePoints) {
  Wave ramp;
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = int16_t(i);
  struct Case {
    WaveOperation op;
    int help;
    int16_t first, second, last;
  };
  const Case cases[] = {
      {WaveOperation::scrollLeft, kHelpWaveScrolledLeft, 1, 2, 0},
      {WaveOperation::scrollRight, kHelpWaveScrolledRight, 255, 0, 254},
      {WaveOperation::flipX, kHelpWaveFlippedX, 255, 254, 0},
  };
  for (const Case& c : cases) {
    wave() = ramp;
    EXPECT_EQ(ApplyWaveOperation(door, c.op).help, c.help);
    EXPECT_EQ(wave()[0], c.first) << int(c.op);
    EXPECT_EQ(wave()[1], c.second) << int(c.op);
    EXPECT_EQ(wave()[255], c.last) << int(c.op);
  }
}

// The extreme values check that two flips restore even -32768, which flipY leaves as it is.
TEST_F(WaveOps, FlipYTwiceRestoresAnyWave) {
  LoadPresetWave(door, 7);
  wave()[17] = -32768;
  wave()[18] = 32767;
  const Wave before = wave();
  ApplyWaveOperation(door, WaveOperation::flipY);
  ApplyWaveOperation(door, WaveOperation::flipY);
  EXPECT_EQ(wave(), before);
}

// Point 9 averages its left neighbour (0) with the spike. Each later point averages the new point
// before it with its old right neighbour (0), so a spike of 1024 gives 512, 256, 128 and so on,
// with 1 at point 18.
TEST_F(WaveOps, SmoothUsesTheAlreadySmoothedLeftNeighbourAndTruncates) {
  for (int16_t spike : {int16_t(1024), int16_t(-1024)}) {
    wave().fill(0);
    wave()[10] = spike;
    EXPECT_EQ(ApplyWaveOperation(door, WaveOperation::smooth).help, kHelpWaveSmoothed);
    EXPECT_EQ(wave()[0], 0);
    EXPECT_EQ(wave()[9], spike / 2);
    // 10 averages the new 9 with 0, and so on down; truncation toward zero ends at 1 or -1.
    int expect = spike / 2;
    for (int i = 10; i <= 20; ++i) {
      expect /= 2;
      EXPECT_EQ(wave()[size_t(i)], expect) << spike << " point " << i;
    }
    EXPECT_EQ(wave()[18], spike > 0 ? 1 : -1);
    EXPECT_EQ(wave()[19], 0);  // (-1 + 0) / 2 truncates to 0, a shift would give -1
    EXPECT_EQ(wave()[255], 0);
  }
}

// Each point moves by (Next() & 511) - 256, between -256 and 255, and is clamped to ±32767. So
// -32768 ends at -32767 or above, and the engine's generator advances by exactly 256 draws.
TEST_F(WaveOps, NoiseMovesEachPointByTheEnginesRandomNumbersLimited) {
  engine.random.Seed(99);
  RandomSource replay;
  replay.Seed(99);
  wave().fill(0);
  wave()[0] = 32767;
  wave()[1] = -32768;
  const Wave before = wave();
  EXPECT_EQ(ApplyWaveOperation(door, WaveOperation::noise).help, kHelpWaveNoise);
  for (int i = 0; i < 256; ++i) {
    const int moved = before[size_t(i)] + (replay.Next() & 511) - 256;
    EXPECT_EQ(wave()[size_t(i)], std::clamp(moved, -32767, 32767)) << i;
  }
  EXPECT_EQ(engine.random.state, replay.state);  // exactly 256 numbers drawn
  EXPECT_GE(wave()[1], -32767);
}

// Copy fills the clipboard but does not publish, so the working wave keeps its 7s. Paste publishes
// the square to channel 5's wave 0.
TEST_F(WaveOps, CopyPasteAndMixUseTheClipboardAndCopyPublishesNothing) {
  LoadPresetWave(door, 3);  // SQUARE
  working().fill(7);
  EXPECT_EQ(CopyWave(door).help, kHelpWaveCopied);
  EXPECT_EQ(state.waveClipboard, PresetWaves()[3].points);
  EXPECT_EQ(working(), Filled(7));  // Copy leaves the working wave alone

  state.currentWave = 0;
  ApplyWaveOperation(door, WaveOperation::paste);
  EXPECT_EQ(song.Instr(0).waves[0], PresetWaves()[3].points);
  EXPECT_EQ(engine.channels[5].workWaves[0], PresetWaves()[3].points);

  song.Instr(0).waves[0].fill(1);
  // mixed averages the wave with the clipboard by an arithmetic shift: (1 - 32767) >> 1 where the
  // square is low and (1 + 32767) >> 1 where it is high.
  ApplyWaveOperation(door, WaveOperation::mixed);
  EXPECT_EQ(song.Instr(0).waves[0][0], (1 - 32767) >> 1);
  EXPECT_EQ(song.Instr(0).waves[0][200], (1 + 32767) >> 1);
}

TEST_F(WaveOps, PublishingTouchesOnlyTheLastNoteChannelsWorkingWave) {
  // Another channel is set sounding, yet a scroll of the zero wave (0 + 256) reaches only channel
  // 5's wave 3, and resetWave keeps its template value.
  SoundChannel(2);
  ApplyWaveOperation(door, WaveOperation::scrollDown);
  for (int c = 0; c < kChannels; ++c)
    for (int w = 0; w < kWaves; ++w) {
      const Wave& ww = engine.channels[size_t(c)].workWaves[size_t(w)];
      EXPECT_EQ(ww, Filled(c == 5 && w == 3 ? 256 : 0)) << c << " " << w;
    }
  EXPECT_EQ(song.Instr(0).resetWave, InstrumentTemplate().resetWave);
}

TEST_F(WaveOps, PresetsAreTheNineWaves) {
  for (int n = 0; n < kPresetWaveCount; ++n) {
    EXPECT_EQ(LoadPresetWave(door, n).help, kHelpWavePreset);
    EXPECT_EQ(wave(), PresetWaves()[size_t(n)].points) << n;
    EXPECT_EQ(working(), wave());
  }
  wave().fill(5);
  // Nine presets are numbered 0 to 8, so 9 is refused with no change and the wave keeps its 5s.
  EXPECT_FALSE(LoadPresetWave(door, 9).changed);
  EXPECT_EQ(wave(), Filled(5));
}

TEST_F(WaveOps, DrawingSetsThePointFromTheRowAndTheLastNotesWorkingWave) {
  // The value is 256 × row - 32640, with the row clamped to 0..255: row 0 gives -32640, row 128
  // gives 128, row -40 counts as row 0.
  EXPECT_EQ(WavePointValue(0), -32640);  // the top row: the most negative value
  EXPECT_EQ(WavePointValue(255), 32640);
  EXPECT_EQ(WavePointValue(128), 128);
  EXPECT_EQ(WavePointValue(-40), -32640);  // rows are limited to the display
  EXPECT_EQ(WavePointValue(300), 32640);
  wave().fill(0);
  BeginWaveStroke(door);
  SetWavePoint(door, 0, WavePointValue(0));
  SetWavePoint(door, 255, WavePointValue(255));
  SetWavePoint(door, 256, 1);  // outside the wave: nothing
  EndWaveStroke(door);
  Wave want = Filled(0);
  want[0] = -32640;
  want[255] = 32640;
  EXPECT_EQ(wave(), want);
  EXPECT_EQ(working(), want);
  // Channel 4 is not the last note channel, so its working wave stays at zero.
  EXPECT_EQ(engine.channels[4].workWaves[3], Filled(0));
}

}  // namespace
}  // namespace sonimox
