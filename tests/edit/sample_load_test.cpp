// Loading sample frames into an Instrument: its own new sample, every sharer kept inside it, one
// undo step.
#include "edit/sample_load.h"

#include <gtest/gtest.h>

#include "edit/help_ids.h"
#include "edit/sample_sharing.h"
#include "edit_fixture.h"
#include "files/song_file.h"

namespace sonimox {
namespace {

struct SampleLoad : EditFixture, ::testing::Test {
  SampleLoad() {
    Instruments(4);
    GiveSample(0, 10000);
    // Instruments 2 and 3 share Instrument 1's sample, near its end.
    for (int i : {1, 2}) {
      Instrument& in = song.Instr(i);
      in.sharedSample = 1;
      in.startPoint = 2000 * i;
      in.loopPoint = 9000;
      in.endPoint = 9900;
      in.loopFlg = 1;
    }
  }
};

TEST_F(SampleLoad, ASampleLoadedIntoASharedSampleLeavesEverySharersPointsInsideTheNewFrames) {
  Instrument& owner = song.Instr(0);
  owner.loopPoint = 5000;
  owner.bidirLoopFlg = owner.loopFlg = 1;
  const std::vector<uint8_t> before = SongFileImage(song);
  SoundChannel(3);
  const EditReport r = LoadSampleFrames(door, 0, std::vector<int16_t>(3000, 42), "/home/me/kick.wav");
  EXPECT_EQ(r.help, kHelpSampleLoaded);
  EXPECT_TRUE(ChannelsReset());
  EXPECT_EQ(owner.sampleData, std::vector<int16_t>(3000, 42));
  EXPECT_EQ(FixedString(owner.sampleName), "/home/me/kick.wav");
  EXPECT_EQ(owner.startPoint, 0);
  EXPECT_EQ(owner.loopPoint, 0);
  EXPECT_EQ(owner.endPoint, 3000);
  EXPECT_EQ(owner.loopFlg, 0);
  EXPECT_EQ(owner.bidirLoopFlg, 0);
  for (int i : {1, 2}) {
    const Instrument& sharer = song.Instr(i);
    EXPECT_EQ(sharer.sharedSample, 1) << i;  // they go on sharing it
    EXPECT_LE(sharer.endPoint, 3000) << i;
    EXPECT_LE(sharer.loopPoint, sharer.endPoint - kMinLoopFrames) << i;
    EXPECT_LE(sharer.startPoint, sharer.endPoint - kMinLoopFrames) << i;
  }
  EXPECT_EQ(song.Instr(1).startPoint, 2000);
  EXPECT_EQ(song.Instr(2).startPoint, 2872);
  EXPECT_EQ(CheckEditedSong(song), "");

  EXPECT_EQ(door.history.UndoCount(), 1u);
  EXPECT_EQ(Undo(door).label, "Load sample");
  EXPECT_EQ(SongFileImage(song), before);
  EXPECT_EQ(song.Instr(0).SampleFrames(), 10000);
}

TEST_F(SampleLoad, LoadingIntoASharerEndsItsSharingAndTheSourceKeepsItsSample) {
  song.currentInstrument = 1;
  state.sampleSelection = {5, 10};
  state.viewStart = 300;
  LoadSampleFrames(door, 1, std::vector<int16_t>(700, -1), std::string(300, 'n'));
  const Instrument& loaded = song.Instr(1);
  EXPECT_EQ(loaded.sharedSample, 0);
  EXPECT_EQ(loaded.SampleFrames(), 700);
  EXPECT_EQ(loaded.endPoint, 700);
  EXPECT_EQ(loaded.startPoint, 0);
  EXPECT_EQ(FixedString(loaded.sampleName), std::string(191, 'n'));
  EXPECT_EQ(song.Instr(0).SampleFrames(), 10000);
  EXPECT_EQ(song.Instr(2).sharedSample, 1);
  EXPECT_EQ(song.Instr(2).endPoint, 9900);
  // The current Instrument's new sample is shown whole.
  EXPECT_EQ(state.viewStart, 0);
  EXPECT_EQ(state.viewEnd, 700);
  EXPECT_TRUE(state.sampleSelection.None());
  EXPECT_EQ(CheckEditedSong(song), "");
}

// A loader that ran out of memory hands over no frames: the Instrument is left without a sample of
// its own and nothing shares the one it had.
TEST_F(SampleLoad, NoFramesLeaveTheInstrumentWithoutASampleAndEndItsSharings) {
  LoadSampleFrames(door, 0, {}, "/home/me/huge.wav");
  EXPECT_FALSE(song.Instr(0).HasSample());
  EXPECT_EQ(song.Instr(0).endPoint, 0);
  for (int i : {1, 2}) {
    EXPECT_EQ(song.Instr(i).sharedSample, 0) << i;
    EXPECT_EQ(song.Instr(i).endPoint, 0) << i;
  }
  EXPECT_EQ(CheckEditedSong(song), "");
  Undo(door);
  EXPECT_EQ(song.Instr(0).SampleFrames(), 10000);
  EXPECT_EQ(song.Instr(2).sharedSample, 1);
  EXPECT_EQ(song.Instr(2).endPoint, 9900);
}

TEST_F(SampleLoad, AnInstrumentThatIsNotThereChangesNothing) {
  const std::vector<uint8_t> before = SongFileImage(song);
  for (int index : {-1, 4}) EXPECT_FALSE(LoadSampleFrames(door, index, {1, 2, 3}, "x").changed);
  EXPECT_EQ(SongFileImage(song), before);
  EXPECT_FALSE(door.history.CanUndo());
}

}  // namespace
}  // namespace sonimox
