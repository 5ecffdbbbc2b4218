// Song text to and from UTF-8: Latin-1 goes both ways unchanged; anything else becomes one "?".
#include "model/song_text.h"

#include <gtest/gtest.h>

namespace sonimox {
namespace {

TEST(SongText, TypedTextBecomesLatin1WithOneQuestionMarkForEachCharacterItCannotHold) {
  struct Case {
    const char* utf8;
    const char* latin1;
    int replaced;
  };
  const Case cases[] = {
      {"Bass 01", "Bass 01", 0},
      {"Fl\xc3\xb6te", "Fl\xf6te", 0},             // U+00F6
      {"\xc3\xbf\xc2\xa0", "\xff\xa0", 0},         // the top of Latin-1
      {"\xc4\x80", "?", 1},                        // U+0100, just above it
      {"Bass \xe2\x86\x92 sub", "Bass ? sub", 1},  // an arrow
      {"\xf0\x9f\x8e\xb9!", "?!", 1},              // a four-byte character
      {"\xc3", "?", 1},                            // a sequence cut off at the end
      {"\xc3x", "?x", 1},                          // ... or by a plain character
      {"\xc1\xbf", "?", 1},                        // an overlong form of "?" itself
      {"\xe0\x80\xb6", "?", 1},                    // an overlong three-byte form
      {"\x80\xbf", "??", 2},                       // stray continuation bytes
      {"\xed\xa0\x80", "?", 1},                    // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const SongText t = Utf8ToLatin1(c.utf8);
    EXPECT_EQ(t.text, c.latin1);
    EXPECT_EQ(t.replaced, c.replaced);
  }
}

TEST(SongText, EveryLatin1ByteComesBackFromItsUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += char(b);
  const std::string utf8 = Latin1ToUtf8(all);
  EXPECT_EQ(Latin1ToUtf8("B\xe4sse Gro\xdf"), "B\xc3\xa4sse Gro\xc3\x9f");
  const SongText back = Utf8ToLatin1(utf8);
  EXPECT_EQ(back.text, all);
  EXPECT_EQ(back.replaced, 0);
}

}  // namespace
}  // namespace sonimox
