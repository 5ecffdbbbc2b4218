// The Song's texts (instrument, pattern, subsong and sample names) are 8-bit Latin-1, as the files
// hold them; the rest of the system speaks UTF-8. Every conversion between the two is here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sonimox {

// The longest name a 32-byte field holds (instrument and subsong names): one byte a character.
inline constexpr size_t kNameLength = 31;

// Song text shown as UTF-8: every byte is the Latin-1 character of its value.
std::string Latin1ToUtf8(std::string_view latin1);

// UTF-8 text made into song text. A character outside Latin-1, and a byte that is no part of a
// well-formed UTF-8 sequence, becomes "?"; `replaced` counts them.
struct SongText {
  std::string text;
  int replaced = 0;
};
SongText Utf8ToLatin1(std::string_view utf8);

}  // namespace sonimox
