// Choosing the current pattern: inside the Song's patterns only, and no undo step.
#include "edit/selections.h"
#include "edit/edit_fixture.h"

namespace sonimox {
namespace {

// The fixture's Song holds two patterns. An index outside them is refused and the current pattern
// stays. Choosing a pattern is not an edit, so neither the undo history nor changeCount moves.
TEST(SelectPattern, TakesPatternsOfTheSongOnlyAndRecordsNoStep) {
  EditFixture f;
  ASSERT_EQ(f.song.PatternCount(), 2);
  EXPECT_TRUE(SelectPattern(f.door, 0));
  EXPECT_EQ(f.song.currentPattern, 0);
  EXPECT_TRUE(SelectPattern(f.door, 1));
  EXPECT_EQ(f.song.currentPattern, 1);
  for (int outside : {-1, 2, 1000}) {
    EXPECT_FALSE(SelectPattern(f.door, outside));
    EXPECT_EQ(f.song.currentPattern, 1);
  }
  EXPECT_FALSE(f.door.history.CanUndo());
  EXPECT_EQ(f.door.changeCount, 0u);
}

// Instead of refusing, SelectInstrument clamps the index into range and returns the one it chose:
// count + 5 gives count - 1, and -3 gives 0.
TEST(SelectInstrument, StaysWithinTheInstrumentsAndRecordsNoStep) {
  EditFixture f;
  const int count = f.song.InstrumentCount();
  ASSERT_GE(count, 1);
  for (auto [asked, expected] : {std::pair{0, 0}, {count - 1, count - 1}, {count + 5, count - 1}, {-3, 0}}) {
    EXPECT_EQ(SelectInstrument(f.door, asked), expected) << asked;
    EXPECT_EQ(f.song.currentInstrument, expected);
  }
  EXPECT_FALSE(f.door.history.CanUndo());
  EXPECT_EQ(f.door.changeCount, 0u);
}

}  // namespace
}  // namespace sonimox
