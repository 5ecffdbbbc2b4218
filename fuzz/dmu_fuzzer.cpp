// libFuzzer target: the Digital Mugician converter on arbitrary file images.
#include <cstdint>
#include <cstdlib>

#include "files/dmu_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sonimox;
  Song song;
  InstallDefaultArpeggioTables(song);
  const int code = ConvertMugician(data, size, song);
  if (code < kMugicianOk || code > kMugicianNoMemory) std::abort();
  if (code != kMugicianOk) return 0;
  // The counts and the arrays agree, and every layout entry names a pattern.
  const SongHeader& h = song.header;
  if (h.subsongCount < 1 || size_t(h.subsongCount) != song.subsongs.size()) std::abort();
  if (h.patternCount < 2 || size_t(h.patternCount) != song.patternNames.size() ||
      size_t(h.patternCount) * kPatternRows != song.patterns.size())
    std::abort();
  if (h.instrumentCount < 1 || size_t(h.instrumentCount) != song.instruments.size()) std::abort();
  for (const Subsong& s : song.subsongs)
    for (const ChannelLayout& l : s.layout)
      for (const LayoutEntry& e : l)
        if (e.pattern < 0 || e.pattern >= h.patternCount || e.length != 64) std::abort();
  return 0;
}
