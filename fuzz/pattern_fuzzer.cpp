// Fuzzes the pattern file parser; an accepted pattern saves to cells plus name plus its zero.
#include <cstdlib>
#include <cstring>

#include "files/pattern_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sonimox::Song song;
  sonimox::NewSong(song);
  std::vector<sonimox::PatternCell> cells;
  std::string name;
  if (sonimox::ReadPatternImage(data, size, cells, name) != sonimox::kPatternOk) return 0;
  if (cells.size() != 64 || name.find('\0') != std::string::npos || name.size() > size - 321) std::abort();
  song.patterns.insert(song.patterns.end(), cells.begin(), cells.end());
  song.patternNames.push_back(name);
  const std::vector<uint8_t> image = sonimox::PatternFileImage(song, 2);
  if (image.size() != 321 + name.size() || std::memcmp(image.data(), data, 320 + name.size()) != 0) std::abort();
  return 0;
}
