// The played sample, point validation and the sharing list.
#include "edit/sample_sharing.h"

#include <gtest/gtest.h>

#include "edit_fixture.h"

namespace sonimox {
namespace {

struct SampleSharing : EditFixture, ::testing::Test {};

TEST_F(SampleSharing, PlayedSampleFollowsTheSharing) {
  Instruments(3);
  GiveSample(0, 1000);
  GiveSample(2, 300);
  song.Instr(1).sharedSample = 3;
  EXPECT_EQ(PlayedSampleOwner(song, 1), 2);
  EXPECT_EQ(PlayedSample(song, 1), &song.Instr(2).sampleData);
  EXPECT_EQ(PlayedFrames(song, 1), 300);
  EXPECT_EQ(PlayedFrames(song, 0), 1000);
  song.Instr(1).sharedSample = 0;
  EXPECT_EQ(PlayedFrames(song, 1), 0);
  // A sharing that names no Instrument (a damaged file) plays nothing, not the Instrument's own data.
  GiveSample(1, 50);
  for (int16_t dangling : {int16_t(4), int16_t(-1)}) {
    song.Instr(1).sharedSample = dangling;
    EXPECT_EQ(PlayedSampleOwner(song, 1), -1);
    EXPECT_EQ(PlayedSample(song, 1), nullptr);
    EXPECT_EQ(PlayedFrames(song, 1), 0);
  }
  EXPECT_EQ(PlayedSampleOwner(song, 3), -1);  // no such Instrument
}

TEST_F(SampleSharing, ValidateBringsPointsInsideThePlayedSample) {
  struct Case {
    int frames;
    int32_t start, loop, end;
    int32_t wantStart, wantLoop, wantEnd;
  };
  const Case cases[] = {
      {1000, 0, 0, 1000, 0, 0, 1000},          // already valid
      {1000, 100, 200, 5000, 100, 200, 1000},  // end above F comes down to F
      {1000, 500, 100, 550, 500, 100, 628},    // end raised to start + 128
      {1000, 100, 700, 750, 100, 700, 828},    // end raised to loop + 128
      {1000, 950, 10, 960, 872, 10, 1000},     // the raise stops at F; start comes down to F - 128
      {1000, -5, -7, -9, 0, 0, 128},           // negative points from a damaged file
      {1000, 2000, 2000, 1000, 872, 872, 1000},
      {100, 50, 60, 100, 0, 0, 100},  // a short sample keeps start and loop at 0
      {0, 10, 20, 30, 0, 0, 0},       // no sample: all points 0
  };
  for (const Case& c : cases) {
    Instrument& in = song.Instr(0);
    GiveSample(0, c.frames);
    in.startPoint = c.start;
    in.loopPoint = c.loop;
    in.endPoint = c.end;
    ValidateSamplePoints(song);
    EXPECT_EQ(in.startPoint, c.wantStart) << c.frames << " " << c.start << " " << c.loop << " " << c.end;
    EXPECT_EQ(in.loopPoint, c.wantLoop) << c.frames << " " << c.start << " " << c.loop << " " << c.end;
    EXPECT_EQ(in.endPoint, c.wantEnd) << c.frames << " " << c.start << " " << c.loop << " " << c.end;
    EXPECT_EQ(CheckEditedSong(song), "");
  }
}

TEST_F(SampleSharing, ValidateEndsSharingOfAMissingSample) {
  Instruments(4);
  GiveSample(0, 1000);
  song.Instr(1).sharedSample = 1;  // stays: Instrument 1 has data
  song.Instr(1).endPoint = 1000;
  song.Instr(2).sharedSample = 2;  // Instrument 2 has none
  song.Instr(2).endPoint = 1000;
  song.Instr(3).sharedSample = 9;  // no such Instrument
  ValidateSamplePoints(song);
  EXPECT_EQ(song.Instr(1).sharedSample, 1);
  EXPECT_EQ(song.Instr(1).endPoint, 1000);
  EXPECT_EQ(song.Instr(2).sharedSample, 0);
  EXPECT_EQ(song.Instr(2).endPoint, 0);
  EXPECT_EQ(song.Instr(3).sharedSample, 0);
  EXPECT_EQ(CheckEditedSong(song), "");
}

TEST_F(SampleSharing, ListOffersInstrumentsWithTheirOwnSample) {
  Instruments(4);
  SetFixedString(song.Instr(1).name, "Bass");
  SetFixedString(song.Instr(3).name, "Drum");
  GiveSample(1, 200);
  GiveSample(3, 200);
  song.Instr(2).sharedSample = 2;  // a sharer is not offered itself
  const std::vector<SampleSharingEntry> list = SampleSharingList(song);
  const std::vector<SampleSharingEntry> want{{"No Sample Sharing", 0}, {"2:Bass", 2}, {"4:Drum", 4}};
  EXPECT_EQ(list, want);
  EXPECT_EQ(SharingListIndex(list, 4), 2);
  EXPECT_EQ(SharingListIndex(list, 0), 0);
  EXPECT_EQ(SharingListIndex(list, 3), 0);
}

}  // namespace
}  // namespace sonimox
