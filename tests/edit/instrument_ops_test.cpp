// Instrument list operations: new, rename, delete with renumbering, Delete Sample.
#include "edit/instrument_ops.h"

#include <gtest/gtest.h>

#include "edit/sample_ops.h"
#include "edit_fixture.h"

namespace sonimox {
namespace {

// The exact texts that the delete operations ask are compared in full.
const std::string kSharedQuestion =
    "The sample data associated with this instrument is also used by other instruments.\n"
    "By deleting this instrument, you will affect other instruments as well.\nContinue anyway?";
const std::string kUsedQuestion = "The instrument is still used in some of the patterns\nContinue anyway?";
const std::string kStopSharingQuestion =
    "This instrument uses shared sample data so I can't delete the sample... Shall I stop sharing the sample "
    "space instead?";

// Answers the questions in order and records them.
struct ScriptedAnswers {
  // `answers[i]` answers the i-th question asked. Any question beyond the list is answered no.
  explicit ScriptedAnswers(std::vector<bool> a = {}) : answers(std::move(a)) {}
  std::vector<bool> answers;
  std::vector<UserMessage> asked;
  // The returned function keeps `this`, so the ScriptedAnswers must outlive every call made
  // through it.
  AskYesNo Ask() {
    return [this](const UserMessage& q) {
      asked.push_back(q);
      return asked.size() <= answers.size() && answers[asked.size() - 1];
    };
  }
};

struct InstrumentOps : EditFixture, ::testing::Test {
  void Name(int i, std::string_view name) { SetFixedString(song.Instr(i).name, name); }
  std::string NameOf(int i) { return FixedString(song.Instr(i).name); }
};

TEST_F(InstrumentOps, NewInstrumentAppendsTheTemplateAndSelectsIt) {
  // Instrument 0's volume is changed, so the new one can be seen to come from the template (255)
  // while Instrument 0 keeps its 17.
  song.Instr(0).masterVolume = 17;
  const EditReport r = NewInstrument(door);
  EXPECT_EQ(r.help, kHelpInstrumentCreated);
  ASSERT_EQ(song.InstrumentCount(), 2);
  ASSERT_EQ(song.instruments.size(), 2u);
  EXPECT_EQ(song.currentInstrument, 1);
  EXPECT_EQ(NameOf(1), "Empty");
  EXPECT_EQ(song.Instr(1).masterVolume, 255);
  EXPECT_EQ(song.Instr(1).resetWave, InstrumentTemplate().resetWave);
  EXPECT_EQ(song.Instr(0).masterVolume, 17);
  EXPECT_EQ(CheckEditedSong(song), "");
}

// A 40-character name is cut to 31 characters with a zero at index 31.
TEST_F(InstrumentOps, RenameKeepsAtMost31Characters) {
  const std::string forty(40, 'x');
  RenameInstrument(door, forty);
  EXPECT_EQ(NameOf(0), std::string(31, 'x'));
  EXPECT_EQ(song.Instr(0).name[31], 0);
  // Renaming to the shorter "Bass" after the x's must also clear byte 5, not just end the string
  // at byte 4.
  RenameInstrument(door, "Bass");
  EXPECT_EQ(NameOf(0), "Bass");
  EXPECT_EQ(song.Instr(0).name[5], 0);
}

TEST_F(InstrumentOps, TheOnlyInstrumentIsNotDeleted) {
  // Yes answers are ready, but the refusal comes before any question, and the sounding channel 0
  // is left as it was.
  ScriptedAnswers script({true, true});
  SoundChannel(0);
  const EditReport r = DeleteInstrument(door, script.Ask());
  ASSERT_TRUE(r.message);
  EXPECT_EQ(*r.message, (UserMessage{kBummerCaption, "There should always be at least 1 instrument",
                                     MessageIcon::warning}));
  EXPECT_FALSE(r.changed);
  EXPECT_TRUE(script.asked.empty());
  EXPECT_EQ(song.InstrumentCount(), 1);
  EXPECT_FALSE(ChannelsReset());
}

TEST_F(InstrumentOps, DeletingRenumbersTheCellsOnlyAfterYes) {
  // Cells hold Instrument numbers counting from 1, where 0 means none. Deleting index 1 (number 2)
  // turns 2 into 0 and 3 into 2, and leaves 1 as it is.
  Instruments(3);
  song.Cell(0, 0).instrument = 1;
  song.Cell(0, 1).instrument = 2;
  song.Cell(1, 63).instrument = 3;
  song.Cell(1, 5).instrument = 2;
  song.currentInstrument = 1;
  Name(2, "Third");
  const std::vector<PatternCell> before = song.patterns;

  ScriptedAnswers no({false});
  // Channel 3 sounds, so it can be seen that a no leaves the channels alone.
  SoundChannel(3);
  EXPECT_FALSE(DeleteInstrument(door, no.Ask()).changed);
  ASSERT_EQ(no.asked.size(), 1u);
  EXPECT_EQ(no.asked[0], (UserMessage{kConfirmCaption, kUsedQuestion, MessageIcon::warning}));
  EXPECT_FALSE(door.history.CanUndo());
  EXPECT_EQ(song.InstrumentCount(), 3);
  EXPECT_EQ(song.patterns.size(), before.size());
  // Only the instrument fields of the cells are compared.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), song.patterns.begin(),
                         [](auto& a, auto& b) { return a.instrument == b.instrument; }));
  EXPECT_FALSE(ChannelsReset());

  ScriptedAnswers yes({true});
  const EditReport r = DeleteInstrument(door, yes.Ask());
  EXPECT_EQ(r.help, kHelpInstrumentDeleted);
  EXPECT_EQ(yes.asked.size(), 1u);
  EXPECT_EQ(song.InstrumentCount(), 2);
  EXPECT_EQ(song.Cell(0, 0).instrument, 1);
  EXPECT_EQ(song.Cell(0, 1).instrument, 0);
  EXPECT_EQ(song.Cell(1, 5).instrument, 0);
  EXPECT_EQ(song.Cell(1, 63).instrument, 2);
  // The current index stays 1, which is now the former third Instrument.
  EXPECT_EQ(song.currentInstrument, 1);
  EXPECT_EQ(NameOf(1), "Third");
  EXPECT_TRUE(ChannelsReset());
  EXPECT_EQ(CheckEditedSong(song), "");
}

TEST_F(InstrumentOps, CurrentInstrumentStaysOrBecomesTheNewLast) {
  struct Case {
    int deleted, wantCurrent;
    const char* wantName;
  };
  // Deleting the last one (4) moves current to the new last, index 3 ("I4"). Deleting 1 or 0 keeps
  // the index, which then holds the next name.
  for (Case c : {Case{4, 3, "I4"}, Case{1, 1, "I3"}, Case{0, 0, "I2"}}) {
    // Each case starts from a fresh song.
    NewSong(engine);
    Instruments(5);
    for (int i = 0; i < 5; ++i) Name(i, std::string{'I', char('1' + i)});
    song.currentInstrument = c.deleted;
    ScriptedAnswers script;
    EXPECT_EQ(DeleteInstrument(door, script.Ask()).help, kHelpInstrumentDeleted);
    EXPECT_TRUE(script.asked.empty());  // unused, no sample: no question
    EXPECT_EQ(song.currentInstrument, c.wantCurrent) << c.deleted;
    EXPECT_EQ(NameOf(song.currentInstrument), c.wantName) << c.deleted;
    EXPECT_EQ(CheckEditedSong(song), "");
  }
}

TEST_F(InstrumentOps, DeletingASharedSampleEndsTheSharingAndRenumbersTheRest) {
  // Numbers count from 1. Indices 2 and 3 share Instrument 1 (index 0), and indices 1 and 5 share
  // Instrument 5 (index 4). Deleting index 0 shifts every later index down by one and every later
  // number down by one.
  Instruments(6);
  GiveSample(0, 1000);  // Instrument 1: shared by 3 and 4
  GiveSample(4, 600);   // Instrument 5: shared by 2 and 6
  for (int i : {2, 3}) {
    song.Instr(i).sharedSample = 1;
    song.Instr(i).loopPoint = 500;
    song.Instr(i).endPoint = 1000;
  }
  song.Instr(1).sharedSample = 5;
  song.Instr(5).sharedSample = 5;
  song.Instr(5).endPoint = 600;
  song.Cell(1, 0).instrument = 1;
  song.currentInstrument = 0;

  ScriptedAnswers no({false});
  EXPECT_FALSE(DeleteInstrument(door, no.Ask()).changed);
  // The shared-sample question is asked first, and a no ends the delete there.
  ASSERT_EQ(no.asked.size(), 1u);  // the pattern question is not reached
  EXPECT_EQ(no.asked[0].text, kSharedQuestion);
  EXPECT_EQ(no.asked[0].caption, kConfirmCaption);
  EXPECT_EQ(song.Instr(2).sharedSample, 1);

  // Yes to the shared-sample question, then no to the pattern question.
  ScriptedAnswers secondNo({true, false});
  EXPECT_FALSE(DeleteInstrument(door, secondNo.Ask()).changed);
  ASSERT_EQ(secondNo.asked.size(), 2u);
  EXPECT_EQ(secondNo.asked[1].text, kUsedQuestion);
  EXPECT_EQ(song.InstrumentCount(), 6);

  ScriptedAnswers yes({true, true});
  EXPECT_EQ(DeleteInstrument(door, yes.Ask()).help, kHelpInstrumentDeleted);
  ASSERT_EQ(song.InstrumentCount(), 5);
  EXPECT_EQ(song.Instr(0).sharedSample, 4);  // former 2 shared 5, now 4
  EXPECT_EQ(song.Instr(1).sharedSample, 0);  // former 3 and 4 shared the deleted sample
  EXPECT_EQ(song.Instr(2).sharedSample, 0);
  EXPECT_EQ(song.Instr(4).sharedSample, 4);
  // The former sharers have no sample of their own now: their points come back inside it.
  EXPECT_EQ(song.Instr(1).endPoint, 0);
  EXPECT_EQ(song.Instr(1).loopPoint, 0);
  // The cell that used the deleted Instrument 1 now holds 0.
  EXPECT_EQ(song.Cell(1, 0).instrument, 0);
  EXPECT_EQ(CheckEditedSong(song), "");
}

TEST_F(InstrumentOps, DeleteSampleWithoutDataStillResetsTheChannels) {
  // Current is index 0, which has no sample. Only Instrument 1 (index 1) gets data, and that data
  // must survive.
  Instruments(2);
  GiveSample(1, 500);
  SoundChannel(1);
  ScriptedAnswers script;
  const EditReport r = DeleteSample(door, script.Ask());
  EXPECT_EQ(r.help, kHelpSampleDeleted);
  EXPECT_TRUE(script.asked.empty());
  EXPECT_TRUE(ChannelsReset());
  EXPECT_EQ(song.Instr(1).SampleFrames(), 500);
  EXPECT_EQ(song.Instr(1).endPoint, 500);
  EXPECT_EQ(song.Instr(0).endPoint, 0);
}

TEST_F(InstrumentOps, DeleteSampleReleasesItAndEndsEverySharingOfIt) {
  Instruments(3);
  GiveSample(0, 1000);
  song.Instr(0).loopPoint = 300;
  song.Instr(0).loopFlg = 1;
  song.Instr(2).sharedSample = 1;
  song.Instr(2).endPoint = 1000;
  // The selection and view are set, so the delete can be seen to clear them.
  state.sampleSelection = {10, 20};
  state.viewStart = 100;
  state.viewEnd = 900;
  SoundChannel(0);
  ScriptedAnswers script;
  EXPECT_EQ(DeleteSample(door, script.Ask()).help, kHelpSampleDeleted);
  EXPECT_FALSE(song.Instr(0).HasSample());
  EXPECT_EQ(song.Instr(0).endPoint, 0);
  EXPECT_EQ(song.Instr(0).loopPoint, 0);
  EXPECT_EQ(song.Instr(2).sharedSample, 0);
  EXPECT_EQ(song.Instr(2).endPoint, 0);
  EXPECT_TRUE(ChannelsReset());
  EXPECT_TRUE(state.sampleSelection.None());
  EXPECT_EQ(state.viewEnd, 0);
  EXPECT_EQ(CheckEditedSong(song), "");
}

TEST_F(InstrumentOps, DeleteSampleOfASharerOffersToStopSharing) {
  Instruments(3);
  GiveSample(0, 1000);
  // The sharer has 300 frames of its own while it plays the shared 1000-frame sample. Its points
  // and loop flags belong to the shared sample, and ending the sharing resets them to fit its own
  // frames.
  GiveSample(1, 300);
  Instrument& sharer = song.Instr(1);
  sharer.sharedSample = 1;
  sharer.startPoint = 100;
  sharer.loopPoint = 400;
  sharer.endPoint = 900;
  sharer.loopFlg = sharer.bidirLoopFlg = 1;
  song.currentInstrument = 1;
  state.sampleSelection = {5, 50};
  // Both selections are set, so ending the sharing can be seen to clear each of them.
  state.previousSelection = {1, 2};

  ScriptedAnswers no({false});
  EXPECT_FALSE(DeleteSample(door, no.Ask()).changed);
  ASSERT_EQ(no.asked.size(), 1u);
  EXPECT_EQ(no.asked[0], (UserMessage{kConfirmCaption, kStopSharingQuestion, MessageIcon::warning}));
  EXPECT_EQ(sharer.sharedSample, 1);
  EXPECT_EQ(sharer.endPoint, 900);

  ScriptedAnswers yes({true});
  EXPECT_EQ(DeleteSample(door, yes.Ask()).help, kHelpSharingEnded);
  EXPECT_EQ(sharer.sharedSample, 0);
  EXPECT_EQ(sharer.startPoint, 0);
  EXPECT_EQ(sharer.loopPoint, 0);
  EXPECT_EQ(sharer.endPoint, 300);  // its own frames
  EXPECT_EQ(sharer.loopFlg, 0);
  EXPECT_EQ(sharer.bidirLoopFlg, 0);
  EXPECT_EQ(sharer.SampleFrames(), 300);
  EXPECT_EQ(song.Instr(0).SampleFrames(), 1000);
  EXPECT_EQ(state.viewStart, 0);
  EXPECT_EQ(state.viewEnd, 300);
  EXPECT_TRUE(state.sampleSelection.None());
  EXPECT_TRUE(state.previousSelection.None());
  EXPECT_EQ(CheckEditedSong(song), "");
}

TEST_F(InstrumentOps, EndingASharingWithoutOwnDataLeavesAllPointsAtZero) {
  // Without frames of its own, the former sharer's end point cannot be its length and falls to 0
  // with the rest.
  Instruments(2);
  GiveSample(0, 1000);
  song.Instr(1).sharedSample = 1;
  song.Instr(1).endPoint = 1000;
  song.Instr(1).loopPoint = 200;
  song.currentInstrument = 1;
  ScriptedAnswers yes({true});
  EXPECT_EQ(DeleteSample(door, yes.Ask()).help, kHelpSharingEnded);
  EXPECT_EQ(song.Instr(1).startPoint, 0);
  EXPECT_EQ(song.Instr(1).loopPoint, 0);
  EXPECT_EQ(song.Instr(1).endPoint, 0);
  EXPECT_FALSE(song.Instr(1).HasSample());
}

}  // namespace
}  // namespace sonimox
