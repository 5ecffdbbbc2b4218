// The pattern file: sizes, the name rules, "Pattern isn't valid...", reading back.
#include "files/pattern_file.h"

#include <gtest/gtest.h>

#include "files/file_test_support.h"

namespace sonimox {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Builds a new song whose pattern 1 has known values in its first and last rows and the given
// name, so tests can find those bytes in the saved file.
Song SongWithPattern(const std::string& name) {
  Song s;
  NewSong(s);
  s.patternNames[1] = name;
  // Row 0 includes -3, which the file stores as the byte 253; byte 0 of the file is this row's 49.
  s.Cell(1, 0) = {49, 12, 7, -3, 33};
  // Row 63 is the last of the 64 rows, so its five values end at byte 319, just before the name.
  s.Cell(1, 63) = {131, 255, 255, 127, 76};
  return s;
}

TEST(PatternFile, SizeIsCellsPlusNamePlusItsZero) {
  test::ScratchDir dir;
  ASSERT_EQ(SavePattern(SongWithPattern("Bass"), 1, dir / "bass.smp"), kPatternOk);
  ASSERT_EQ(SavePattern(SongWithPattern(""), 1, dir / "empty.smp"), kPatternOk);
  const std::vector<uint8_t> bass = ReadBytes(dir / "bass.smp");
  // 64 rows of 5 bytes make 320, then "Bass" (4) and its closing zero: 325. With an empty name
  // only the zero follows: 321.
  ASSERT_EQ(bass.size(), 325u);
  EXPECT_EQ(bass[0], 49);
  EXPECT_EQ(bass[3], uint8_t(-3));
  EXPECT_EQ(bass[320], 'B');
  EXPECT_EQ(bass[324], 0);
  EXPECT_EQ(ReadBytes(dir / "empty.smp").size(), 321u);
}

TEST(PatternFile, SaveThenReadGivesTheSameCellsAndName) {
  test::ScratchDir dir;
  const Song song = SongWithPattern("Lead line");
  ASSERT_EQ(SavePattern(song, 1, dir / "lead.smp"), kPatternOk);
  std::vector<PatternCell> cells;
  std::string name;
  ASSERT_EQ(ReadPatternFile(dir / "lead.smp", cells, name), kPatternOk);
  ASSERT_EQ(cells.size(), 64u);
  EXPECT_EQ(name, "Lead line");
  // The row number is streamed into any failure so a mismatch names its row.
  for (int row = 0; row < kPatternRows; ++row) EXPECT_EQ(cells[size_t(row)], song.Cell(1, row)) << row;
  EXPECT_EQ(cells[63].instrument, 255);  // kept as stored, whatever it names
}

TEST(PatternFile, TheNameIsTheBytesAfterTheCellsButTheLast) {
  test::ScratchDir dir;
  struct Case {
    std::vector<uint8_t> tail;
    std::string name;
  };
  // The name is the tail without its last byte, cut at the first zero: "Abc" with no zero loses
  // its "c", and "A\0zz\0" stops at "A".
  const std::vector<Case> cases = {
      {{0}, ""},
      {{'A', 'b', 'c', 0}, "Abc"},
      {{'A', 'b', 'c'}, "Ab"},  // no zero at the end: the last character is lost
      {{'A', 0, 'z', 'z', 0}, "A"},
  };
  for (const Case& c : cases) {
    // 320 bytes of 1 fill every cell, so every field reads 1 and only the tail decides the name.
    std::vector<uint8_t> bytes(320, 1);
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    WriteBytes(dir / "p.smp", bytes);
    std::vector<PatternCell> cells;
    // Seeded with "before" so even the empty-name case shows the read overwrote it.
    std::string name = "before";
    ASSERT_EQ(ReadPatternFile(dir / "p.smp", cells, name), kPatternOk);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(cells[10].note, 1);
  }
}

TEST(PatternFile, FilesWithoutANameAreRefusedAndGiveNothing) {
  test::ScratchDir dir;
  // Exactly 320 bytes leaves no room even for the name's zero, so it is refused like the shorter
  // files.
  WriteBytes(dir / "320.smp", std::vector<uint8_t>(320, 0));
  WriteBytes(dir / "10.smp", std::vector<uint8_t>(10, 0));
  WriteBytes(dir / "0.smp", {});
  struct Case {
    std::string path;
    PatternFileCode code;
  };
  for (const Case& c : std::vector<Case>{{dir / "320.smp", kPatternNotValid},
                                         {dir / "10.smp", kPatternNotValid},
                                         {dir / "0.smp", kPatternNotValid},
                                         {dir / "missing.smp", kPatternCannotLoad},
                                         {dir.Path().string(), kPatternCannotLoad}}) {
    // Three cells and the name "before" show that a refused read changes neither output.
    std::vector<PatternCell> cells(3);
    std::string name = "before";
    EXPECT_EQ(ReadPatternFile(c.path, cells, name), c.code) << c.path;
    EXPECT_EQ(cells.size(), 3u);
    EXPECT_EQ(name, "before");
  }
  EXPECT_EQ(PatternFileMessage(kPatternNotValid).text, "Pattern isn't valid...");
  EXPECT_EQ(PatternFileMessage(kPatternCannotLoad).text, "Couldn't load pattern");
  EXPECT_EQ(PatternFileMessage(kPatternCannotSave).text, "Couldn't save pattern");
  EXPECT_EQ(PatternFileMessage(kPatternNotValid).caption, "Bummer");
}

TEST(PatternFile, SaveFailuresAreReported) {
  test::ScratchDir dir;
  const Song song = SongWithPattern("x");
  EXPECT_EQ(SavePattern(song, 1, dir / "no/dir/x.smp"), kPatternCannotSave);
  EXPECT_EQ(SavePattern(song, 2, dir / "x.smp"), kPatternCannotSave);  // no such pattern
  // Neither failed save leaves any file behind, not even a partial one.
  EXPECT_EQ(dir.EntryCount(), 0u);
}

}  // namespace
}  // namespace sonimox
