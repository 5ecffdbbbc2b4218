// Per-tick voice trace of a feature-rich song against a checked-in record. After a person has
// checked a deliberate change, SONIMOX_REGENERATE=1 rewrites the record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "feature_song.h"

namespace sonimox {
namespace {

constexpr int kTraceTicks = 300;  // 32 rows, the loop back to row 16 and five rows on
const std::string kRecord = std::string(SONIMOX_FIXTURES) + "/voice_trace.txt";

std::string Lines(const std::string& text, size_t from, size_t count) {
  std::istringstream in(text);
  std::string line, out;
  for (size_t n = 0; std::getline(in, line) && n < from + count; ++n)
    if (n >= from) out += line + "\n";
  return out;
}

TEST(VoiceTrace, FeatureSongMatchesTheRecord) {
  Song song;
  PlaybackEngine engine{song};
  testing::BuildFeatureSong(engine);
  ASSERT_TRUE(StartSongPlay(engine, 0));
  const std::string trace = testing::RecordVoiceTrace(engine, kTraceTicks);

  const char* regenerate = std::getenv("SONIMOX_REGENERATE");
  if (regenerate != nullptr && std::string(regenerate) == "1") {
    std::ofstream(kRecord, std::ios::binary) << trace;
    GTEST_SKIP() << "rewrote " << kRecord;
  }
  std::ifstream in(kRecord, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << kRecord << " (SONIMOX_REGENERATE=1 writes it)";
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (trace == expected) return;
  size_t line = 0;
  for (size_t i = 0; i < std::min(trace.size(), expected.size()) && trace[i] == expected[i]; ++i)
    if (trace[i] == '\n') ++line;
  const size_t from = line > 3 ? line - 3 : 0;
  FAIL() << "trace differs from line " << line + 1 << "\nrecorded:\n"
         << Lines(expected, from, 6) << "now:\n"
         << Lines(trace, from, 6);
}

// The trace is reproducible: a second engine on a second song gives the same record.
TEST(VoiceTrace, TwoEnginesGiveTheSameTrace) {
  Song a, b;
  PlaybackEngine ea{a}, eb{b};
  testing::BuildFeatureSong(ea);
  testing::BuildFeatureSong(eb);
  ASSERT_TRUE(StartSongPlay(ea, 0));
  ASSERT_TRUE(StartSongPlay(eb, 0));
  EXPECT_EQ(testing::RecordVoiceTrace(ea, 200), testing::RecordVoiceTrace(eb, 200));
}

}  // namespace
}  // namespace sonimox
