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
  // A converted module is a whole Song: the invariants hold and every layout entry is a full bar.
  // Only the cells' instrument bytes are copied as the module has them and may name no Instrument
  // (the engine skips those, as it does for a song file's), so they are left out of the check.
  song.currentPattern = 1;
  for (PatternCell& cell : song.patterns)
    if (cell.instrument > song.InstrumentCount()) cell.instrument = 0;
  if (!CheckSongInvariants(song).empty()) std::abort();
  for (const Subsong& s : song.subsongs)
    for (const ChannelLayout& l : s.layout)
      for (const LayoutEntry& e : l)
        if (e.length != 64) std::abort();
  return 0;
}
