// The Song model: new-song defaults, presets, arpeggio tables, note names, FreeSong.
#include <gtest/gtest.h>

#include "model/record_layout.h"
#include "model/song.h"

namespace sonimox {
namespace {

// Every layout entry is checked, including those past `endBar`, so `NewSong` must fill the whole
// layout with pattern 0 at length 64.
TEST(NewSong, HasTheDefaultSubsong) {
  Song song;
  NewSong(song);
  EXPECT_EQ(song.header.version, 3457);
  ASSERT_EQ(song.SubsongCount(), 1);
  ASSERT_EQ(song.subsongs.size(), 1u);
  const Subsong& s = song.subsongs[0];
  EXPECT_EQ(FixedString(s.name), "Empty");
  EXPECT_EQ(s.channelCount, 4);
  EXPECT_EQ(s.bpm, 120);
  EXPECT_EQ(s.groove, 0);
  EXPECT_EQ(s.startBar, 0);
  EXPECT_EQ(s.startRow, 0);
  EXPECT_EQ(s.endBar, 1);
  EXPECT_EQ(s.endRow, 0);
  EXPECT_EQ(s.loopBar, 0);
  EXPECT_EQ(s.loopRow, 0);
  EXPECT_EQ(s.songLoop, 0);
  EXPECT_EQ(s.echoDelay, 32768);
  EXPECT_EQ(s.amplification, 100);
  // The loop runs over all `kChannels` slots, not only the four that `channelCount` names, so
  // unused channels must also come out unmuted, without echo and pointing at pattern 0.
  for (int c = 0; c < kChannels; ++c) {
    EXPECT_EQ(s.mute[size_t(c)], 0);
    EXPECT_EQ(s.echo[size_t(c)], 0);
    for (const LayoutEntry& e : s.layout[size_t(c)]) {
      ASSERT_EQ(e.pattern, 0);
      ASSERT_EQ(e.length, 64);
    }
  }
  for (uint8_t b : s.reserved) EXPECT_EQ(b, 0);
  for (uint8_t b : song.header.reserved) EXPECT_EQ(b, 0);
}

TEST(NewSong, HasTwoEmptyPatternsAndOneTemplateInstrument) {
  Song song;
  NewSong(song);
  ASSERT_EQ(song.PatternCount(), 2);
  // The cell vector is flat: two patterns fill 128 cells, 64 apiece, the same length the layout
  // entries give.
  ASSERT_EQ(song.patterns.size(), 128u);
  for (const PatternCell& c : song.patterns) {
    // ORing the four byte fields tests them all for zero in one comparison.
    EXPECT_EQ(c.note | c.param | c.instrument | c.command, 0);
    EXPECT_EQ(c.bendSpeed, 0);
  }
  EXPECT_EQ(song.patternNames, (std::vector<std::string>{"Empty", "Pat1"}));
  // The current pattern is 1, "Pat1", not the "Empty" pattern 0 that the layout refers to.
  EXPECT_EQ(song.currentPattern, 1);
  EXPECT_EQ(song.currentSubsong, 0);

  ASSERT_EQ(song.InstrumentCount(), 1);
  const Instrument& in = song.Instr(0);
  EXPECT_EQ(FixedString(in.name), "Empty");
  EXPECT_EQ(in.version, 1235);
  EXPECT_EQ(in.wavelength, 256);
  EXPECT_EQ(in.masterVolume, 255);
  EXPECT_EQ(in.amSpd, 1);
  EXPECT_EQ(in.amLoopPoint, 255);
  EXPECT_EQ(in.fmSpd, 1);
  EXPECT_FALSE(in.HasSample());
  // Every wave is flagged for reset, while all wave points stay zero.
  for (uint8_t f : in.resetWave) EXPECT_EQ(f, 1);
  for (const Wave& w : in.waves)
    for (int16_t p : w) ASSERT_EQ(p, 0);
  for (const EffectSlot& e : in.effects) EXPECT_EQ(e.type, 0);
  // An empty string from `CheckSongInvariants` means the fresh song breaks no invariant.
  EXPECT_EQ(CheckSongInvariants(song), "");
}

// `NewSong` leaves the arpeggio tables as they were, here filled with 5. Only
// `InstallDefaultArpeggioTables` writes the defaults, whose table 0 is all zeros.
TEST(NewSong, LeavesTheArpeggioTablesAlone) {
  Song song;
  song.arpeggioTables.fill(5);
  NewSong(song);
  EXPECT_EQ(song.arpeggioTables[0], 5);
  InstallDefaultArpeggioTables(song);
  EXPECT_EQ(song.arpeggioTables[0], 0);
}

TEST(ArpeggioTables, DefaultsMatchTheTable) {
  const auto& t = DefaultArpeggioTables();
  auto row = [&](int table) {
    std::vector<int> v;
    // The tables form one flat array of 16 steps each, so table 10, step 3 sits at index 163.
    for (int s = 0; s < 16; ++s) v.push_back(t[size_t(table * 16 + s)]);
    return v;
  };
  EXPECT_EQ(row(0), std::vector<int>(16, 0));
  EXPECT_EQ(row(1), (std::vector<int>{0, 3, 7, 12, 0, 3, 7, 12, 0, 3, 7, 12, 0, 3, 7, 12}));
  EXPECT_EQ(row(7), (std::vector<int>{0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3}));
  // Tables hold signed semitone offsets, so steps may go below the note, as the -5 steps here do.
  EXPECT_EQ(row(9), (std::vector<int>{-5, 0, -5, 2, -5, 3, -5, 0, -5, 5, -5, 3, -5, 2, -5, 3}));
  EXPECT_EQ(row(10), (std::vector<int>{0, 3, 7, 12, 15, 12, 7, 3, 0, -5, -9, -12, -17, -12, -9, -5}));
  EXPECT_EQ(row(14), (std::vector<int>{0, 12, 0, 12, 0, 12, 0, 10, 0, 12, 0, 12, 0, 12, 0, 7}));
  EXPECT_EQ(row(15), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(PresetWaves, NamesOrderAndPoints) {
  const auto& p = PresetWaves();
  const char* names[] = {"ZERO", "ZERO2", "ZERO3", "SQUARE", "SAW", "TRIANGLE", "SINE", "3RD SINE", "5TH SINE"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p[size_t(i)].name, names[i]);
  struct Point { int preset, index, value; };
  const Point points[] = {
      {0, 17, 0},        {1, 0, -32767},    {2, 255, 32767},   {3, 127, -32767}, {3, 128, 32767},
      {4, 0, -32767},    {4, 255, 32513},   {5, 0, -32767},    {5, 127, 32257},  {5, 128, 32767},
      {5, 255, -32257},  {6, 0, 0},         {6, 64, 32760},    {6, 192, -32760}, {6, 1, 803},
      {7, 0, 0},         {7, 64, -32760},   {8, 64, 32760},
  };
  // The trailing output names the preset and point of any failing comparison, since the checks run
  // in one loop.
  for (const Point& pt : points)
    EXPECT_EQ(p[size_t(pt.preset)].points[size_t(pt.index)], pt.value) << pt.preset << " @ " << pt.index;
}

TEST(NoteName, NamesEveryOctave) {
  EXPECT_EQ(NoteName(0), "---");
  EXPECT_EQ(NoteName(1), "C#0");
  EXPECT_EQ(NoteName(12), "C-1");
  EXPECT_EQ(NoteName(119), "B-9");
  EXPECT_EQ(NoteName(120), "C-A");
  EXPECT_EQ(NoteName(131), "B-A");
  EXPECT_EQ(NoteName(132), "???");
}

// `FreeSong` must empty every vector, cope with a song already freed, and leave the song ready for
// `NewSong` to rebuild with its invariants intact.
TEST(FreeSong, ReleasesEverythingAndIsHarmlessTwice) {
  Song song;
  NewSong(song);
  song.Instr(0).sampleData.assign(1000, 7);
  FreeSong(song);
  EXPECT_TRUE(song.subsongs.empty());
  EXPECT_TRUE(song.patterns.empty());
  EXPECT_TRUE(song.patternNames.empty());
  EXPECT_TRUE(song.instruments.empty());
  EXPECT_EQ(song.PatternCount(), 0);  // the counts are the vectors' sizes
  FreeSong(song);
  EXPECT_TRUE(song.instruments.empty());
  NewSong(song);
  EXPECT_EQ(CheckSongInvariants(song), "");
}

// Two songs must share no cells or names: editing one leaves the other at its defaults.
TEST(Song, TwoSongsAreIndependent) {
  Song a, b;
  NewSong(a);
  NewSong(b);
  a.Cell(1, 3).note = 40;
  SetFixedString(a.subsongs[0].name, "First");
  EXPECT_EQ(b.Cell(1, 3).note, 0);
  EXPECT_EQ(FixedString(b.subsongs[0].name), "Empty");
}

// `CopySong` must copy instruments, sample data and header bytes by value. The distinct addresses
// and the unchanged source after editing the copy prove it.
TEST(CopySong, CopiesEveryInstrumentAndSampleSoTheCopyChangesAlone) {
  Song a;
  NewSong(a);
  a.Instr(0).sampleData.assign(10, 7);
  a.Cell(1, 2).note = 50;
  a.currentPattern = 1;
  a.header.reserved[3] = 9;
  Song b = CopySong(a);
  EXPECT_NE(&b.Instr(0), &a.Instr(0));
  EXPECT_EQ(b.Instr(0).sampleData, a.Instr(0).sampleData);
  EXPECT_EQ(b.Cell(1, 2).note, 50);
  EXPECT_EQ(b.currentPattern, 1);
  EXPECT_EQ(b.header.reserved[3], 9);
  b.Instr(0).sampleData[0] = 1;
  b.Instr(0).waves[0][0] = 5;
  EXPECT_EQ(a.Instr(0).sampleData[0], 7);
  // The source wave still matches the template, so the copy's edit did not reach it.
  EXPECT_EQ(a.Instr(0).waves[0][0], InstrumentTemplate().waves[0][0]);
}

// Forty characters into a 32-byte field keep 31, with a zero terminator written at index 31.
TEST(SetFixedString, CutsToTheFieldLessOne) {
  std::array<char, 32> field;
  SetFixedString(field, std::string(40, 'x'));
  EXPECT_EQ(FixedString(field).size(), 31u);
  EXPECT_EQ(field[31], 0);
}

// These are the byte sizes of each stored record, so any change to a record's field layout fails
// here.
TEST(RecordLayout, SizesAreTheStoredOnes) {
  EXPECT_EQ(record::header::kSize, 52u);
  EXPECT_EQ(record::subsong::kSize, 180u);
  EXPECT_EQ(record::layout_entry::kSize, 4u);
  EXPECT_EQ(record::cell::kSize, 5u);
  EXPECT_EQ(record::instrument::kSize, 8712u);
  EXPECT_EQ(record::effect_slot::kSize, 40u);
}

TEST(CheckSongInvariants, ReportsABrokenLayout) {
  Song song;
  NewSong(song);
  // Pattern 2 does not exist after `NewSong`, which makes only patterns 0 and 1, so the check must
  // return a message.
  song.subsongs[0].layout[3][7].pattern = 2;
  EXPECT_NE(CheckSongInvariants(song), "");
}

}  // namespace
}  // namespace sonimox
