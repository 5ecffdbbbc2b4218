// Digital Mugician modules built byte by byte for tests: readable, small, no real music.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/dmu_import.h"

namespace sonimox {

// A module written block by block in the file's order, big-endian. Counts follow the blocks unless
// an override says otherwise (damaged headers).
struct ModuleBuilder {
  struct SongDef {
    uint8_t steps = 0;
    std::string title;
    std::vector<std::array<uint8_t, 8>> sequence;  // per entry: track, transpose for channels 0..3
  };
  struct SampleHeader {
    uint32_t start = 0, end = 0, loop = 0;
    std::string name;
  };

  int16_t arpeggioFlag = 0;
  std::array<SongDef, 8> songs{};
  std::vector<std::array<uint8_t, 16>> instruments;
  std::vector<std::array<int8_t, 128>> waveforms;
  std::vector<SampleHeader> samples;
  std::vector<std::array<uint8_t, 256>> tracks;
  std::vector<int8_t> sampleData;
  std::array<int8_t, 256> arpeggios{};
  std::optional<int16_t> trackCount;
  std::optional<uint32_t> instrumentCount, waveformCount, sampleCount, sampleDataSize;
  std::array<std::optional<uint32_t>, 8> sequenceLength{};

  // One step of song `s`: {track, transpose} for each of the four channels.
  void Step(int s, std::array<std::pair<int, int>, 4> channels) {
    std::array<uint8_t, 8> e{};
    for (int c = 0; c < 4; ++c) {
      e[size_t(2 * c)] = uint8_t(channels[size_t(c)].first);
      e[size_t(2 * c + 1)] = uint8_t(int8_t(channels[size_t(c)].second));
    }
    songs[size_t(s)].sequence.push_back(e);
    songs[size_t(s)].steps = uint8_t(songs[size_t(s)].sequence.size());
  }
  void Row(int track, int row, uint8_t note, uint8_t instrument, uint8_t effect, uint8_t param) {
    uint8_t* r = &tracks[size_t(track)][size_t(row * 4)];
    r[0] = note;
    r[1] = instrument;
    r[2] = effect;
    r[3] = param;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(kMugicianSignature, kMugicianSignature + 24);
    auto u16 = [&](uint16_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto u32 = [&](uint32_t v) {
      out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    };
    u16(uint16_t(arpeggioFlag));
    u16(uint16_t(trackCount.value_or(int16_t(tracks.size()))));
    for (size_t s = 0; s < 8; ++s) u32(sequenceLength[s].value_or(uint32_t(songs[s].sequence.size())));
    u32(instrumentCount.value_or(uint32_t(instruments.size())));
    u32(waveformCount.value_or(uint32_t(waveforms.size())));
    u32(sampleCount.value_or(uint32_t(samples.size())));
    u32(sampleDataSize.value_or(uint32_t(sampleData.size())));
    for (const SongDef& s : songs) {
      out.insert(out.end(), {0, 0, 0, s.steps});
      std::string title = s.title;
      title.resize(12, '\0');
      out.insert(out.end(), title.begin(), title.end());
    }
    for (const SongDef& s : songs)
      for (const auto& e : s.sequence) out.insert(out.end(), e.begin(), e.end());
    for (const auto& in : instruments) out.insert(out.end(), in.begin(), in.end());
    for (const auto& w : waveforms) out.insert(out.end(), w.begin(), w.end());
    for (const SampleHeader& h : samples) {
      u32(h.start);
      u32(h.end);
      u32(h.loop);
      std::string name = h.name;
      name.resize(20, '\0');
      out.insert(out.end(), name.begin(), name.end());
    }
    for (const auto& t : tracks) out.insert(out.end(), t.begin(), t.end());
    out.insert(out.end(), sampleData.begin(), sampleData.end());
    if (arpeggioFlag != 0) out.insert(out.end(), arpeggios.begin(), arpeggios.end());
    return out;
  }
};

// The smallest module that converts: one song of one step playing track 0 on all channels.
inline ModuleBuilder MinimalModule() {
  ModuleBuilder m;
  m.tracks.resize(1);
  m.instruments.resize(1);
  m.songs[0].title = "Tiny";
  m.Step(0, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  return m;
}

}  // namespace sonimox
