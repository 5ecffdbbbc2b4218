// The memory of the audio path.
#include "engine/audio_memory.h"

namespace sonimox {

namespace {

// Adds the heap storage a vector owns, which the region of the struct holding the vector does not
// cover; an empty vector adds nothing, so no region starts at a data() that may be null.
template <typename T>
void AddVector(std::vector<MemoryRegion>& out, const std::vector<T>& v) {
  if (!v.empty()) out.push_back({v.data(), v.size() * sizeof(T)});
}

}  // namespace

std::vector<MemoryRegion> AudioPathMemory(const PlaybackEngine& engine, const MixerState& mixer,
                                          const OutputRing& ring) {
  std::vector<MemoryRegion> out;
  out.push_back({ring.Data(), kRingBytes});
  out.push_back({&mixer, sizeof mixer});
  AddVector(out, mixer.mixBuffer);
  AddVector(out, mixer.echoBufferLeft);
  AddVector(out, mixer.echoBufferRight);
  out.push_back({&engine, sizeof engine});
  const Song& song = engine.song;
  out.push_back({&song, sizeof song});
  AddVector(out, song.subsongs);
  AddVector(out, song.patterns);
  AddVector(out, song.instruments);
  // The vector holds only pointers, so each Instrument object and its sample data are added on
  // their own; null slots are skipped.
  for (const auto& instrument : song.instruments) {
    if (!instrument) continue;
    out.push_back({instrument.get(), sizeof(Instrument)});
    AddVector(out, instrument->sampleData);
  }
  return out;
}

}  // namespace sonimox
