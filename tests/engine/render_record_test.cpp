// A render of a feature-rich song with echo and sample voices against a checked-in record of
// per-half-second hashes and peaks. After a person has checked a deliberate change,
// SONIMOX_REGENERATE=1 rewrites the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/render.h"
#include "feature_song.h"

namespace sonimox {
namespace {

constexpr int kSeconds = 8;
const std::string kRecord = std::string(SONIMOX_FIXTURES) + "/render_record.txt";

// The feature song with echo on every channel, a different delay and amplification, and two
// more channels: a back-and-forth looping sample and a forward loop over the same frames shared
// by another Instrument, and a one-shot sample.
void BuildRenderSong(PlaybackEngine& engine) {
  testing::BuildFeatureSong(engine);
  Song& song = engine.song;
  Subsong& sub = song.subsongs[0];
  for (int c = 0; c < kChannels; ++c) sub.echo[size_t(c)] = uint8_t(40 + 25 * c);
  sub.echoDelay = 7351;
  sub.amplification = 260;

  auto sampled = std::make_unique<Instrument>(InstrumentTemplate());
  SetFixedString(sampled->name, "Sampled");
  for (int i = 0; i < 6000; ++i)
    sampled->sampleData.push_back(
        static_cast<int16_t>(std::lround(20000.0 * std::sin(i * 0.031) * std::exp(-i / 9000.0))));
  sampled->startPoint = 100;
  sampled->loopPoint = 2000;
  sampled->endPoint = 5000;
  sampled->loopFlg = 1;
  sampled->bidirLoopFlg = 1;
  auto shared = std::make_unique<Instrument>(*sampled);
  shared->sampleData.clear();
  SetFixedString(shared->name, "Shared");
  shared->bidirLoopFlg = 0;
  shared->sharedSample = int16_t(song.instruments.size() + 1);
  shared->panWave = 0;
  auto oneShot = std::make_unique<Instrument>(*shared);
  oneShot->loopFlg = 0;
  oneShot->startPoint = 0;
  oneShot->endPoint = 6000;
  const int first = int(song.instruments.size()) + 1;  // cell number of "Sampled"
  song.instruments.push_back(std::move(sampled));
  song.instruments.push_back(std::move(shared));
  song.instruments.push_back(std::move(oneShot));

  // Channel 6: short notes over the three; channel 7: long high notes that reach the loops.
  const int pattern = song.PatternCount();
  song.patterns.resize(size_t(pattern + 2) * kPatternRows);
  song.patternNames.push_back("Samples");
  song.patternNames.push_back("Loops");
  for (int r = 0; r < kPatternRows; r += 3) {
    PatternCell& cell = song.Cell(pattern, r);
    cell.note = uint8_t(60 + (r * 7) % 30);
    cell.instrument = uint8_t(first + (r / 3) % 3);
  }
  for (int r = 0; r < kPatternRows; r += 16) {
    PatternCell& cell = song.Cell(pattern + 1, r);
    cell.note = uint8_t(96 + r / 16);
    cell.instrument = uint8_t(first + (r / 16) % 2);
  }
  sub.layout[6][0] = {int16_t(pattern), 64};
  sub.layout[7][0] = {int16_t(pattern + 1), 64};
  sub.channelCount = 8;
  engine.channelsInUse = 8;
}

uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// One line per half second: hash of its bytes, lowest and highest left and right sample.
std::string RenderRecord() {
  Song song;
  PlaybackEngine engine{song};
  BuildRenderSong(engine);
  auto mixer = std::make_unique<MixerState>();
  engine.random.Seed(1);
  StartMixer(engine, *mixer);
  std::vector<uint8_t> bytes;
  const WavSink sink = [&](const uint8_t* d, size_t n) {
    bytes.insert(bytes.end(), d, d + n);
    return true;
  };
  EXPECT_EQ(RenderCommand(engine, *mixer, kSeconds, sink), RenderStatus::ok);
  std::string out;
  constexpr size_t kChunk = 88200;
  for (size_t at = 44; at + kChunk <= bytes.size(); at += kChunk) {
    int lo[2] = {32767, 32767}, hi[2] = {-32768, -32768};
    for (size_t i = at; i < at + kChunk; i += 2) {
      const int side = int((i - at) / 2 % 2);
      const int v = int16_t(bytes[i] | bytes[i + 1] << 8);
      lo[side] = std::min(lo[side], v);
      hi[side] = std::max(hi[side], v);
    }
    char line[120];
    std::snprintf(line, sizeof line, "%5.1f s  %016llx  L %6d..%6d  R %6d..%6d\n", double(at - 44) / 176400.0,
                  static_cast<unsigned long long>(Fnv1a(&bytes[at], kChunk)), lo[0], hi[0], lo[1], hi[1]);
    out += line;
  }
  return out;
}

TEST(RenderRecord, FeatureSongWithEchoAndSamplesMatchesTheRecord) {
  const std::string record = RenderRecord();
  const char* regenerate = std::getenv("SONIMOX_REGENERATE");
  if (regenerate != nullptr && std::string(regenerate) == "1") {
    std::ofstream(kRecord, std::ios::binary) << record;
    GTEST_SKIP() << "rewrote " << kRecord;
  }
  std::ifstream in(kRecord, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << kRecord << " (SONIMOX_REGENERATE=1 writes it)";
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(record, expected);
}

}  // namespace
}  // namespace sonimox
