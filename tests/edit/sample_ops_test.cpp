// Sample operations: selection edits, the clipboard, cut and paste, the loop crossfade and
// searches, the points and their clamps, sharing.
#include "edit/sample_ops.h"

#include <gtest/gtest.h>

#include "edit_fixture.h"

namespace sonimox {
namespace {

// Instrument 0 gets 1000 frames whose values equal their indexes, which is why later checks
// compare against Ramp(0, 1000). The view starts by spanning the whole sample.
struct SampleOps : EditFixture, ::testing::Test {
  SampleOps() {
    Instruments(3);
    GiveSample(0, 1000);  // frames 0..999
    state.viewEnd = 1000;
  }
  Instrument& current() { return song.Instr(song.currentInstrument); }
  std::vector<int16_t>& frames() { return song.Instr(0).sampleData; }
  void Select(int a, int b) { state.sampleSelection = {a, b}; }
  // Frames replaces Instrument 0's data but resets the points of the current Instrument, so the
  // two only match while the current Instrument is 0. The start and loop go to 0 and the end goes
  // to the new length, which keeps the points valid for the edit that follows.
  void Frames(std::vector<int16_t> values) {
    frames() = std::move(values);
    current().startPoint = current().loopPoint = 0;
    current().endPoint = int32_t(frames().size());
  }
};

// Ramp builds the half-open run from..to-1. For example, Ramp(10, 14) is {10, 11, 12, 13}, the
// same values the fixture's sample holds at those frames.
std::vector<int16_t> Ramp(int from, int to) {
  std::vector<int16_t> v;
  for (int i = from; i < to; ++i) v.push_back(int16_t(i));
  return v;
}

using SampleEdit = EditReport (*)(SongDoor&);
// The operations that may ask, as the tables here call them: nobody to ask.
EditReport Cut(SongDoor& d) {
  // Each wrapper calls its operation with the door alone, which lets it be stored as a SampleEdit
  // pointer next to CopySample and ReverseSample.
  return CutSample(d);
}
EditReport Zero(SongDoor& d) {
  return ZeroSample(d);
}
EditReport Average(SongDoor& d) {
  return AverageSample(d);
}
EditReport Amplify(SongDoor& d) {
  return AmplifySample(d);
}
EditReport MixIn(SongDoor& d) {
  return MixInSample(d);
}

// The clipboard is filled so that MixIn has something to mix, and channel 0 is made to sound so
// that the final ChannelsReset check can show that none of the refused edits stopped playback.
// With no selection at all, MixIn also answers with help only; the warning message comes only for
// an empty range.
TEST_F(SampleOps, EditsThatNeedASelectionDoNothingWithoutOne) {
  state.sampleClipboard = {1, 2, 3};
  SoundChannel(0);
  for (SampleEdit edit : {&CopySample, &Cut, &Zero, &ReverseSample, &Average, &Amplify, &MixIn}) {
    const EditReport r = edit(door);
    EXPECT_EQ(r.help, kHelpNeedSelection);
    EXPECT_FALSE(r.message);
    EXPECT_FALSE(r.changed);
  }
  EXPECT_EQ(frames(), Ramp(0, 1000));
  EXPECT_EQ(state.sampleClipboard, (std::vector<int16_t>{1, 2, 3}));
  EXPECT_FALSE(ChannelsReset());
}

// Selections are half-open, so 10..14 copies four frames. A copy moves the selection into
// previousSelection and leaves no current selection.
TEST_F(SampleOps, CopyTakesTheRangeAndRemembersIt) {
  Select(10, 14);
  EXPECT_EQ(CopySample(door).help, kHelpSampleCopied);
  EXPECT_EQ(state.sampleClipboard, (std::vector<int16_t>{10, 11, 12, 13}));
  EXPECT_EQ(state.previousSelection, (SampleSelection{10, 14}));
  EXPECT_TRUE(state.sampleSelection.None());
  Select(20, 20);  // an insertion point copies nothing and empties the clipboard
  CopySample(door);
  EXPECT_TRUE(state.sampleClipboard.empty());
  EXPECT_EQ(frames(), Ramp(0, 1000));
}

TEST_F(SampleOps, CutRemovesTheRangePadsShortSamplesAndDeletesEmptyOnes) {
  struct Case {
    int selStart, selEnd;
    int wantFrames;  // 0 = the sample is deleted
    int16_t wantFirst, wantAt200;
  };
  const Case cases[] = {
      {0, 1000, 0, 0, 0},       // the whole sample
      {0, 999, 0, 0, 0},        // one frame (2 bytes) left: deleted too
      {0, 998, 128, 998, 0},    // two frames left, padded
      {100, 1000, 128, 0, 0},   // all but 100 frames: 128 frames, the last 28 zero
      {200, 300, 900, 0, 300},  // the frames after the cut move down
  };
  for (const Case& c : cases) {
    // Each case starts again from the 1000-frame ramp with a loop at 700 and a view of 400..1000.
    // This lets the clipboard be compared with Ramp over the cut range.
    GiveSample(0, 1000);
    current().loopPoint = 700;
    current().loopFlg = 1;
    state.viewStart = 400;
    state.viewEnd = 1000;
    state.previousSelection = {1, 2};
    SoundChannel(2);
    Select(c.selStart, c.selEnd);
    const EditReport r = CutSample(door);
    EXPECT_EQ(r.help, kHelpSampleCut);
    EXPECT_EQ(state.sampleClipboard, Ramp(c.selStart, c.selEnd));
    EXPECT_TRUE(state.sampleSelection.None());
    EXPECT_TRUE(state.previousSelection.None());
    EXPECT_TRUE(ChannelsReset());
    // ASSERT stops the case before frames() is indexed when the length is wrong.
    ASSERT_EQ(int(frames().size()), c.wantFrames) << c.selStart << ".." << c.selEnd;
    EXPECT_EQ(state.viewEnd, c.wantFrames);
    // The view start may not lie past the point that leaves at least 128 frames visible. For a
    // sample shorter than 128 frames, or a deleted one, it must be 0.
    EXPECT_LE(state.viewStart, std::max(0, state.viewEnd - 128));
    EXPECT_EQ(CheckEditedSong(song), "") << c.selStart << ".." << c.selEnd;
    if (c.wantFrames == 0) {
      EXPECT_EQ(current().endPoint, 0);
      continue;
    }
    EXPECT_EQ(frames()[0], c.wantFirst);
    // Frame 200 exists only in the 900-frame case, because the padded cases hold 128 frames.
    if (c.wantFrames > 200) {
      EXPECT_EQ(frames()[200], c.wantAt200);
    }
    // The end point follows the new length: it is 900 after cutting 200..300 and 128 for a padded
    // sample.
    EXPECT_EQ(current().endPoint, std::min(1000, c.wantFrames));
  }
}

// The zero padding counts as sample: the end point covers all 128 frames, not just the 100 that
// were kept.
TEST_F(SampleOps, CuttingAllButHundredFramesLeaves128WithZeroTail) {
  Select(100, 1000);
  CutSample(door);
  ASSERT_EQ(frames().size(), 128u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(frames()[size_t(i)], i);
  for (int i = 100; i < 128; ++i) EXPECT_EQ(frames()[size_t(i)], 0);
  EXPECT_EQ(current().endPoint, 128);
  EXPECT_EQ(current().loopPoint, 0);
}

// sharedSample counts Instruments from 1, with 0 meaning none, so 1 names Instrument 0. Cutting
// through the current sharer removes the owner's whole sample. Every sharer then loses its
// sharing, and its end point drops to 0.
TEST_F(SampleOps, CuttingASharedSampleAwayEndsEverySharingOfIt) {
  song.Instr(1).sharedSample = 1;
  song.Instr(1).endPoint = 1000;
  song.Instr(2).sharedSample = 1;
  song.Instr(2).endPoint = 1000;
  song.currentInstrument = 1;
  Select(0, 1000);
  CutSample(door);
  EXPECT_FALSE(song.Instr(0).HasSample());
  EXPECT_EQ(song.Instr(1).sharedSample, 0);
  EXPECT_EQ(song.Instr(2).sharedSample, 0);
  EXPECT_EQ(song.Instr(2).endPoint, 0);
  EXPECT_EQ(CheckEditedSong(song), "");
}

// The end point is set to 3, below the length of 4, so the check that points are not moved can
// show it. An insertion point inserts the whole clipboard, while a range overwrites the shorter of
// range and clipboard without changing the length. In 1..3, only -1 and -2 land; in 0..4, only
// three frames are overwritten and frame 3 keeps 13. No selection gives kHelpNone.
TEST_F(SampleOps, PasteInsertsOverwritesOrDoesNothing) {
  struct Case {
    int selStart, selEnd;
    std::vector<int16_t> want;
  };
  const std::vector<int16_t> sample{10, 11, 12, 13};
  const Case cases[] = {
      {0, 0, {-1, -2, -3, 10, 11, 12, 13}},  // insertion point at 0: before the sample
      {4, 4, {10, 11, 12, 13, -1, -2, -3}},  // at F: appended
      {2, 2, {10, 11, -1, -2, -3, 12, 13}},
      {1, 3, {10, -1, -2, 13}},    // a range shorter than the clipboard
      {0, 4, {-1, -2, -3, 13}},    // a longer range: the clipboard's length only
      {-1, -1, {10, 11, 12, 13}},  // no selection: nothing
  };
  for (const Case& c : cases) {
    Frames(sample);
    current().endPoint = 3;
    state.sampleClipboard = {-1, -2, -3};
    Select(c.selStart, c.selEnd);
    SoundChannel(0);
    const EditReport r = PasteSample(door);
    EXPECT_EQ(frames(), c.want) << c.selStart << ".." << c.selEnd;
    EXPECT_EQ(r.help, c.selStart < 0 ? kHelpNone : kHelpSamplePasted);
    EXPECT_TRUE(ChannelsReset());
    EXPECT_TRUE(state.sampleSelection.None());
    EXPECT_EQ(current().endPoint, 3);  // the points are not moved
  }
}

// An empty clipboard keeps the insertion point, unlike a paste that succeeds, which clears the
// selection.
TEST_F(SampleOps, PasteWithAnEmptyClipboardOnlyTellsSo) {
  Select(0, 0);
  SoundChannel(0);
  const EditReport r = PasteSample(door);
  EXPECT_EQ(r.help, kHelpEmptyClipboard);
  EXPECT_FALSE(r.changed);
  EXPECT_FALSE(ChannelsReset());
  EXPECT_EQ(frames(), Ramp(0, 1000));
  EXPECT_EQ(state.sampleSelection, (SampleSelection{0, 0}));
}

// Pasting into an Instrument with no sample makes the clipboard its own new sample named
// "Generated". The points run 0, 0, 300, both loop flags are cleared, the remembered selection is
// dropped, and the view widens from 0 to the new 300 frames.
TEST_F(SampleOps, PasteIntoAnInstrumentWithoutSampleMakesANewOne) {
  song.currentInstrument = 2;
  song.Instr(2).loopFlg = 1;
  song.Instr(2).bidirLoopFlg = 1;
  state.sampleClipboard = Ramp(0, 300);
  state.previousSelection = {4, 5};
  state.viewStart = state.viewEnd = 0;
  EXPECT_EQ(PasteSample(door).help, kHelpSamplePasted);
  const Instrument& in = song.Instr(2);
  EXPECT_EQ(in.sampleData, Ramp(0, 300));
  EXPECT_EQ(in.sharedSample, 0);
  EXPECT_EQ(in.startPoint, 0);
  EXPECT_EQ(in.loopPoint, 0);
  EXPECT_EQ(in.endPoint, 300);
  EXPECT_EQ(in.loopFlg, 0);
  EXPECT_EQ(in.bidirLoopFlg, 0);
  EXPECT_EQ(FixedString(in.sampleName), "Generated");
  EXPECT_TRUE(state.previousSelection.None());
  EXPECT_EQ(state.viewEnd, 300);
  EXPECT_EQ(CheckEditedSong(song), "");
}

// Instrument 1 shares Instrument 0's sample, so an insertion at frame 1000 appends to the owner's
// data, giving 1002 frames. The sharer still holds no data of its own.
TEST_F(SampleOps, PasteIntoASharedSampleChangesTheSharedFrames) {
  song.Instr(1).sharedSample = 1;
  song.Instr(1).endPoint = 1000;
  song.currentInstrument = 1;
  state.sampleClipboard = {7, 7};
  Select(1000, 1000);
  PasteSample(door);
  EXPECT_EQ(song.Instr(0).SampleFrames(), 1002);
  EXPECT_EQ(song.Instr(0).sampleData[1001], 7);
  EXPECT_FALSE(song.Instr(1).HasSample());
}

// Zero, reverse and average keep the length, so voices are not reset, and the range is remembered
// as previousSelection. Average leaves the first and last frame of the range alone. Each inner
// frame becomes the average of its already-averaged left neighbour and its unchanged right
// neighbour. For example, {0, 100, 0, 100, 0} gives frame 1 = (0 + 0) / 2 = 0, frame 2 = (0 + 100)
// / 2 = 50 and frame 3 = (50 + 0) / 2 = 25.
TEST_F(SampleOps, InPlaceEditsKeepVoicesAndRememberTheSelection) {
  struct Case {
    SampleEdit edit;
    int help;
    std::vector<int16_t> in;
    int selStart, selEnd;
    std::vector<int16_t> want;
  };
  const Case cases[] = {
      {&Zero, kHelpSampleZeroed, {1, 2, 3, 4, 5}, 1, 4, {1, 0, 0, 0, 5}},
      {&ReverseSample, kHelpSampleReversed, {1, 2, 3, 4, 5}, 1, 5, {1, 5, 4, 3, 2}},
      {&ReverseSample, kHelpSampleReversed, {1, 2, 3, 4, 5}, 0, 5, {5, 4, 3, 2, 1}},
      {&Average, kHelpSampleAveraged, {0, 100, 0, 100, 0}, 0, 5, {0, 0, 50, 25, 0}},  // uses the
                                                                                      // smoothed left
      {&Average, kHelpSampleAveraged, {-1, 7, 0, 9}, 0, 3, {-1, 0, 0, 9}},  // (-1 + 0) / 2 truncates to
                                                                            // 0
      {&Average, kHelpSampleAveraged, {5, 100, -7}, 1, 3, {5, 100, -7}},    // two frames: no change
  };
  for (const Case& c : cases) {
    Frames(c.in);
    Select(c.selStart, c.selEnd);
    SoundChannel(0);
    const EditReport r = c.edit(door);
    EXPECT_EQ(r.help, c.help);
    EXPECT_EQ(frames(), c.want) << c.help << " " << c.selStart << ".." << c.selEnd;
    EXPECT_FALSE(ChannelsReset());
    EXPECT_EQ(state.previousSelection, (SampleSelection{c.selStart, c.selEnd}));
    EXPECT_TRUE(state.sampleSelection.None());
  }
}

// Only frame 0 of the range 0..1 is changed, and frame 1 keeps its input. The result is in *
// percent / 100, truncated toward zero and limited to -32760..32760. For example, 101 * 150 / 100
// = 151.5 becomes 151, and 10000 * 500 / 100 = 50000 becomes 32760. Even -32768 at 100% is raised
// to -32760.
TEST_F(SampleOps, AmplifyTruncatesAndLimits) {
  struct Case {
    int percent;
    int16_t in, out;
  };
  for (Case c : {Case{500, 10000, 32760}, Case{500, -10000, -32760}, Case{150, 101, 151},
                 Case{150, -101, -151}, Case{20, 32767, 6553}, Case{100, -32768, -32760}}) {
    Frames({c.in, c.in});
    state.amplifyPercent = c.percent;
    Select(0, 1);
    EXPECT_EQ(AmplifySample(door).help, kHelpSampleAmplified);
    EXPECT_EQ(frames(), (std::vector<int16_t>{c.out, c.in})) << c.percent << " " << c.in;
  }
}

TEST_F(SampleOps, MixInBlendsTheClipboardIntoTheRange) {
  struct Case {
    int percent;
    std::vector<int16_t> clip;
    std::vector<int16_t> want;
  };
  // Each frame in 1..4 becomes (100 - p) * x / 100 + p * clip / 100, with the clipboard read from
  // the range start and both terms truncated apart. At 50%, 101 * 50 / 100 = 50 and 199 * 50 / 100
  // = 99, giving 149. A clipboard shorter than the range reaches only its own length, so {-3}
  // touches frame 1 alone.
  const Case cases[] = {
      {50, {199, 199, 199}, {101, 149, 149, 149, 101}},
      {25, {-3}, {101, 75, 101, 101, 101}},  // 75 * 101 / 100 + 25 * -3 / 100 = 75 + 0
      {50, {}, {101, 101, 101, 101, 101}},   // an empty clipboard mixes nothing
  };
  for (const Case& c : cases) {
    Frames({101, 101, 101, 101, 101});
    state.sampleClipboard = c.clip;
    state.mixPercent = c.percent;
    Select(1, 4);
    EXPECT_EQ(MixInSample(door).help, kHelpSampleMixed);
    EXPECT_EQ(frames(), c.want) << c.percent;
    EXPECT_TRUE(state.sampleSelection.None());
  }
  Frames({-3, -3});
  state.sampleClipboard = {-3, -3};
  state.mixPercent = 25;
  Select(0, 2);
  MixInSample(door);
  EXPECT_EQ(frames(), (std::vector<int16_t>{-2, -2}));  // -225 / 100 + -75 / 100, each truncated

  // Unlike having no selection, an empty range gets a warning message, and the insertion point
  // stays selected.
  Select(1, 1);
  const EditReport r = MixInSample(door);
  ASSERT_TRUE(r.message);
  EXPECT_EQ(*r.message, (UserMessage{kBummerCaption, "You need to set a range first", MessageIcon::warning}));
  EXPECT_EQ(state.sampleSelection, (SampleSelection{1, 1}));
}

// The 500 frames before the end point, 1000..1499, are blended toward the 500 frames before the
// loop point, 100..599. The end side is all zero here, so frame 1000 + k comes out as k * 1000 /
// 500; for k = 250 that is 500. The unrelated selection is still cleared.
TEST_F(SampleOps, MakeLooppointCrossfadesTheEndIntoTheLoop) {
  std::vector<int16_t> x(2000, 0);
  for (int i = 100; i < 600; ++i) x[size_t(i)] = 1000;  // the 500 frames before the loop point
  Frames(x);
  current().loopPoint = 600;
  current().endPoint = 1500;
  state.crossfadeFrames = 500;
  Select(3, 9);
  EXPECT_EQ(MakeLoopPoint(door).help, kHelpLoopCrossfaded);
  EXPECT_EQ(frames()[999], 0);   // before the crossfade
  EXPECT_EQ(frames()[1000], 0);  // k = 0: the end's own frame
  EXPECT_EQ(frames()[1001], 2);  // 1000 * 1 / 500
  EXPECT_EQ(frames()[1250], 500);
  EXPECT_EQ(frames()[1499], 998);
  EXPECT_EQ(frames()[1500], 0);    // from the end point on: unchanged
  EXPECT_EQ(frames()[300], 1000);  // the loop side is only read
  EXPECT_TRUE(state.sampleSelection.None());
}

// With the loop at 499, a 500-frame crossfade would have to read from frame -1. The refusal leaves
// the frames as they were.
TEST_F(SampleOps, MakeLooppointIsRefusedTooCloseToTheStart) {
  current().loopPoint = 499;
  current().endPoint = 1000;
  state.crossfadeFrames = 500;
  const EditReport r = MakeLoopPoint(door);
  ASSERT_TRUE(r.message);
  EXPECT_EQ(r.message->caption, kBummerCaption);
  EXPECT_EQ(
      r.message->text,
      "You need to set the looppoint further from the beginning of the sample or specify a lower number of "
      "samples to crossfade");
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(frames(), Ramp(0, 1000));
}

// A match starts on a frame whose difference from the end frame is below 512 and continues while
// the difference is at most 512. Searching right puts the loop just past the matching run, and
// searching left puts it just before the run. All other frames sit at 10000, too far to match.
TEST_F(SampleOps, LoopPointSearchesFindTheNextProbableLoopAndStayInside) {
  std::vector<int16_t> x(2000, 10000);  // far from the end frame
  x[1999] = 0;                          // r: the last frame, as endPoint = F
  for (int i = 700; i < 710; ++i) x[size_t(i)] = 0;
  x[710] = 512;  // a difference of exactly 512: continues a match but does not start one
  for (int i = 1500; i < 1506; ++i) x[size_t(i)] = -300;
  Frames(x);
  current().loopPoint = 300;

  struct Step {
    SearchDirection direction;
    int32_t want;
  };
  // The steps run in order, each starting from the loop point the step before left. The match at
  // the end frame would reach 2000, which is then clamped to 2000 - 128 = 1872.
  const Step steps[] = {
      {SearchDirection::right, 711},   // past 700..710
      {SearchDirection::right, 1506},  // past 1500..1505
      {SearchDirection::right, 1872},  // the end frame itself runs to F; kept at end - 128
      {SearchDirection::left, 1499},
      {SearchDirection::left, 699},  // 710 is not close enough to start a match
  };
  for (const Step& s : steps) {
    const EditReport r = SearchLoopPoint(door, s.direction);
    EXPECT_EQ(r.help, kHelpSearchLoop);
    EXPECT_FALSE(r.message);
    EXPECT_EQ(current().loopPoint, s.want);
  }
  const EditReport r = SearchLoopPoint(door, SearchDirection::left);
  ASSERT_TRUE(r.message);
  EXPECT_EQ(r.help, kHelpSearchLoop);
  EXPECT_EQ(*r.message, (UserMessage{kBummerCaption,
                                     "Search past the sample boundary. No more looppoint found to the left",
                                     MessageIcon::warning}));
  EXPECT_EQ(current().loopPoint, 699);

  // Frames 0..5 now match the zero end frame, so a left search from 699 walks through them to -1.
  // That position is clamped to 0.
  for (int i = 0; i < 6; ++i) frames()[size_t(i)] = 0;
  SearchLoopPoint(door, SearchDirection::left);
  EXPECT_EQ(current().loopPoint, 0);  // the walk left the sample at -1
  EXPECT_EQ(CheckEditedSong(song), "");
}

TEST_F(SampleOps, PointsAreClampedAfterEveryChange) {
  struct Case {
    SamplePoint point;
    bool sixteenths;
    int value;
    int32_t start, loop, end;  // before
    int32_t want;
    int help;
  };
  // Start and loop are kept between 0 and end - 128. The end is kept between the later of start
  // and loop plus 128 and F. For example, end 10 with the loop at 500 becomes 628. In the
  // sixteenth form, a value v means v * F / 16, truncated, before the clamp: 8 gives 500 and 1
  // gives 62.
  const Case cases[] = {
      {SamplePoint::start, false, 500, 0, 0, 1000, 500, kHelpStartPoint},
      {SamplePoint::start, false, 5000, 0, 0, 1000, 872, kHelpStartPoint},
      {SamplePoint::start, false, -5, 10, 0, 1000, 0, kHelpStartPoint},
      {SamplePoint::start, false, 900, 0, 0, 900, 772, kHelpStartPoint},
      {SamplePoint::loop, false, 950, 0, 0, 1000, 872, kHelpLoopPoint},
      {SamplePoint::end, false, 2000, 0, 0, 500, 1000, kHelpEndPoint},
      {SamplePoint::end, false, 10, 0, 0, 1000, 128, kHelpEndPoint},
      {SamplePoint::end, false, 10, 300, 500, 1000, 628, kHelpEndPoint},
      {SamplePoint::end, false, 10, 500, 300, 1000, 628, kHelpEndPoint},
      {SamplePoint::end, true, 16, 0, 0, 500, 1000, kHelpEndSixteenth},
      {SamplePoint::end, true, 0, 0, 0, 1000, 128, kHelpEndSixteenth},
      {SamplePoint::start, true, 16, 0, 0, 1000, 872, kHelpStartSixteenth},  // F, clamped down to end - 128
      {SamplePoint::start, true, 1, 0, 0, 1000, 62, kHelpStartSixteenth},    // 1000 / 16 truncated
      {SamplePoint::loop, true, 8, 0, 0, 1000, 500, kHelpLoopSixteenth},
  };
  for (const Case& c : cases) {
    current().startPoint = c.start;
    current().loopPoint = c.loop;
    current().endPoint = c.end;
    const EditReport r = c.sixteenths ? SetSamplePointSixteenth(door, c.point, c.value)
                                      : SetSamplePoint(door, c.point, c.value);
    const int32_t got = c.point == SamplePoint::start  ? current().startPoint
                        : c.point == SamplePoint::loop ? current().loopPoint
                                                       : current().endPoint;
    EXPECT_EQ(got, c.want) << int(c.point) << " " << c.sixteenths << " " << c.value;
    EXPECT_EQ(r.help, c.help);
  }
  // Sixteenths above 16 are refused outright rather than clamped.
  EXPECT_FALSE(SetSamplePointSixteenth(door, SamplePoint::end, 17).changed);
}

// With only 100 frames, end - 128 is negative, so start and loop clamp to 0, and the end cannot
// come down from F.
TEST_F(SampleOps, PointsOfAShortSampleNeverGoNegative) {
  Frames(Ramp(0, 100));
  SetSamplePoint(door, SamplePoint::start, 50);
  SetSamplePoint(door, SamplePoint::loop, 50);
  SetSamplePoint(door, SamplePoint::end, 50);
  EXPECT_EQ(current().startPoint, 0);
  EXPECT_EQ(current().loopPoint, 0);
  EXPECT_EQ(current().endPoint, 100);
  EXPECT_EQ(CheckEditedSong(song), "");
}

// The two flags are stored apart, so clearing the loop flag leaves the bidirectional one set.
TEST_F(SampleOps, LoopFlagsAreSetOnTheCurrentInstrument) {
  EXPECT_EQ(SetLoopFlag(door, true).help, kHelpLoopFlag);
  EXPECT_EQ(SetBidirLoopFlag(door, true).help, kHelpBidirLoop);
  EXPECT_EQ(current().loopFlg, 1);
  EXPECT_EQ(current().bidirLoopFlg, 1);
  SetLoopFlag(door, false);
  EXPECT_EQ(current().loopFlg, 0);
  EXPECT_EQ(current().bidirLoopFlg, 1);
}

// Choosing 1 makes the current Instrument 1 play Instrument 0's 1000 frames. Its points reset to
// 0, 0, 1000, its flags are cleared, and the view and both selections are reset.
TEST_F(SampleOps, ChoosingASharedSampleShowsItWholeAndResetsThePoints) {
  song.currentInstrument = 1;
  Instrument& in = song.Instr(1);
  in.loopFlg = in.bidirLoopFlg = 1;
  state.sampleSelection = {1, 2};
  state.previousSelection = {3, 4};
  EXPECT_EQ(ChooseSharedSample(door, 1).help, kHelpSharedSample);
  EXPECT_EQ(in.sharedSample, 1);
  EXPECT_EQ(in.startPoint, 0);
  EXPECT_EQ(in.loopPoint, 0);
  EXPECT_EQ(in.endPoint, 1000);
  EXPECT_EQ(in.loopFlg, 0);
  EXPECT_EQ(in.bidirLoopFlg, 0);
  EXPECT_EQ(state.viewStart, 0);
  EXPECT_EQ(state.viewEnd, 1000);
  EXPECT_TRUE(state.sampleSelection.None());
  EXPECT_TRUE(state.previousSelection.None());
  EXPECT_EQ(CheckEditedSong(song), "");

  // sharedSample 3 names Instrument index 2, which has no sample, so the choice is refused and the
  // sharing stays. Choosing 0 then ends the sharing: Instrument 1 has no frames of its own, so its
  // end and the view end drop to 0.
  EXPECT_FALSE(ChooseSharedSample(door, 3).changed);  // Instrument 3 has no sample
  EXPECT_EQ(in.sharedSample, 1);
  EXPECT_EQ(ChooseSharedSample(door, 0).help, kHelpSharedSample);
  EXPECT_EQ(in.sharedSample, 0);
  EXPECT_EQ(in.endPoint, 0);
  EXPECT_EQ(state.viewEnd, 0);
}

}  // namespace
}  // namespace sonimox
