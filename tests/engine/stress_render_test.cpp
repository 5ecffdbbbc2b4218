// Renders of random 16-channel songs against a checked-in record of per-second hashes, and the
// voices of EngineTick against each channel's steps run one after another. After a person has
// checked a deliberate change, SONIMOX_REGENERATE=1 rewrites the record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/render.h"
#include "engine/voice.h"
#include "stress_song.h"
#include "test_songs.h"

namespace sonimox {
namespace {

constexpr int kSeeds = 8;
constexpr int kSeconds = 10;
const std::string kRecord = std::string(SONIMOX_FIXTURES) + "/stress_render_record.txt";

uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// One line per second of each seed's render: the hash of that second's bytes.
std::string StressRecord() {
  std::string out;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    Song song;
    PlaybackEngine engine{song};
    testing::BuildStressSong(engine, seed);
    auto mixer = std::make_unique<MixerState>();
    StartMixer(engine, *mixer);
    std::vector<uint8_t> bytes;
    const WavSink sink = [&](const uint8_t* d, size_t n) {
      bytes.insert(bytes.end(), d, d + n);
      return true;
    };
    EXPECT_EQ(RenderCommand(engine, *mixer, kSeconds, sink), RenderStatus::ok);
    for (int s = 0; s < kSeconds; ++s) {
      char line[80];
      std::snprintf(
          line, sizeof line, "seed %u  %2d s  %016llx\n", seed, s,
          static_cast<unsigned long long>(Fnv1a(&bytes[44 + size_t(s) * kBytesPerSecond], kBytesPerSecond)));
      out += line;
    }
  }
  return out;
}

TEST(StressRender, RandomSixteenChannelSongsMatchTheRecord) {
  const std::string record = StressRecord();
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

// One tick the plain way: every channel's row, modulation and effect slots before the next channel.
void TickChannelByChannel(PlaybackEngine& engine) {
  AdvanceRow(engine);
  for (int c = 0; c < engine.channelsInUse; ++c) {
    TriggerRow(engine, c);
    if (engine.channels[size_t(c)].instrument != -1) {
      modulateChannel(engine, c);
      applyWaveEffects(engine, c);
    }
  }
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every field of two channels, the filter memories bit for bit (not-a-numbers included).
std::string Difference(const ChannelState& a, const ChannelState& b) {
  if (a.workWaves != b.workWaves) return "working waves";
  if (a.instrument != b.instrument || a.freq != b.freq || a.volume != b.volume || a.pan != b.pan)
    return "instrument, freq, volume or pan";
  const size_t framesA = a.sampleData ? a.sampleData->size() : 0,
               framesB = b.sampleData ? b.sampleData->size() : 0;
  if (a.samplePos != b.samplePos || framesA != framesB || a.bend != b.bend) return "sample or bend";
  for (size_t k = 0; k < a.effectState.size(); ++k) {
    const EffectState& x = a.effectState[k];
    const EffectState& y = b.effectState[k];
    if (x.position != y.position || x.oscPos != y.oscPos || x.svfHigh != y.svfHigh ||
        x.svfBand != y.svfBand || x.svfLow != y.svfLow || !SameBits(x.a0, y.a0) || !SameBits(x.b1, y.b1) ||
        !SameBits(x.b2, y.b2) || !SameBits(x.y1, y.y1) || !SameBits(x.y2, y.y2))
      return "effect state of slot " + std::to_string(k);
  }
  return "";
}

// Seeds 1..8 are random songs; seed 0 is the benchmarks' mixed song, whose channels run chains of
// filters and every effect type in other slots.
TEST(StressRender, EngineTickGivesTheVoicesOfChannelByChannelTicks) {
  for (uint32_t seed = 0; seed <= kSeeds; ++seed) {
    Song songA, songB;
    PlaybackEngine a{songA}, b{songB};
    if (seed == 0) {
      testing::BuildMixedSong(a);
      testing::BuildMixedSong(b);
    } else {
      testing::BuildStressSong(a, seed);
      testing::BuildStressSong(b, seed);
    }
    ASSERT_TRUE(StartSongPlay(a, 0));
    ASSERT_TRUE(StartSongPlay(b, 0));
    for (int t = 0; t < 1500; ++t) {
      EngineTick(a);
      TickChannelByChannel(b);
      ASSERT_EQ(a.random.state, b.random.state) << "seed " << seed << " tick " << t;
      ASSERT_EQ(a.samplesPerTick, b.samplesPerTick) << "seed " << seed << " tick " << t;
      for (int c = 0; c < kChannels; ++c)
        ASSERT_EQ(Difference(a.channels[size_t(c)], b.channels[size_t(c)]), "")
            << "seed " << seed << " tick " << t << " channel " << c;
      for (size_t i = 0; i < songA.instruments.size(); ++i)
        ASSERT_EQ(std::memcmp(songA.instruments[i]->effects.data(), songB.instruments[i]->effects.data(),
                              sizeof(EffectSlot) * kEffectSlots),
                  0);
    }
  }
}

}  // namespace
}  // namespace sonimox
