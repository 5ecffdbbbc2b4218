// The waveform file: 512 bytes, short files replace only what they hold.
#include "files/waveform_file.h"

#include <gtest/gtest.h>

#include "files/file_test_support.h"

namespace sonimox {
namespace {

using test::ReadBytes;
using test::WriteBytes;

TEST(WaveformFile, SavesAndReadsTheWholeWave) {
  test::ScratchDir dir;
  // Index 6 of the presets; a wave is 256 points of 2 bytes each, which is the 512-byte file.
  const Wave sine = PresetWaves()[6].points;
  ASSERT_EQ(SaveWaveform(sine, dir / "sine.smw"), kWaveformOk);
  const std::vector<uint8_t> bytes = ReadBytes(dir / "sine.smw");
  ASSERT_EQ(bytes.size(), 512u);
  // Point 64 is stored little-endian at byte 2 * 64 = 128.
  EXPECT_EQ(int16_t(bytes[2 * 64] | (bytes[2 * 64 + 1] << 8)), sine[64]);
  Wave wave{};
  ASSERT_EQ(ReadWaveformFile(dir / "sine.smw", wave), kWaveformOk);
  EXPECT_EQ(wave, sine);
}

TEST(WaveformFile, AShortFileReplacesOnlyThePointsItHolds) {
  test::ScratchDir dir;
  std::vector<uint8_t> bytes(100);
  // Point i / 2 holds -i, so point 49 (bytes 98 and 99) is -98.
  for (size_t i = 0; i < bytes.size(); i += 2) test::PutLE16(bytes, i, -int(i));
  WriteBytes(dir / "short.smw", bytes);
  // 101 bytes still give 50 points; the last byte is ignored.
  bytes.push_back(0x7F);  // half a point is not a point
  WriteBytes(dir / "odd.smw", bytes);
  for (const char* name : {"short.smw", "odd.smw"}) {
    Wave wave;
    wave.fill(777);
    ASSERT_EQ(ReadWaveformFile(dir / name, wave), kWaveformOk);
    EXPECT_EQ(wave[0], 0);
    EXPECT_EQ(wave[49], -98);
    // Points from 50 on keep the 777 they held before.
    EXPECT_EQ(wave[50], 777) << name;
    EXPECT_EQ(wave[255], 777);
  }
}

TEST(WaveformFile, ALongerFileGivesItsFirst512Bytes) {
  test::ScratchDir dir;
  // Only the first 512 bytes are used, so every point reads 0x0101.
  std::vector<uint8_t> bytes(8712, 0x01);
  WriteBytes(dir / "instrument.smi", bytes);
  Wave wave{};
  ASSERT_EQ(ReadWaveformFile(dir / "instrument.smi", wave), kWaveformOk);
  EXPECT_EQ(wave[255], 0x0101);
}

TEST(WaveformFile, FailuresAreReportedAndLeaveTheWave) {
  test::ScratchDir dir;
  Wave wave;
  wave.fill(5);
  EXPECT_EQ(ReadWaveformFile(dir / "missing.smw", wave), kWaveformCannotLoad);
  // A failed load leaves the wave as it was.
  EXPECT_EQ(wave[0], 5);
  // Saving into a directory that does not exist fails.
  EXPECT_EQ(SaveWaveform(wave, dir / "no/dir/x.smw"), kWaveformCannotSave);
  EXPECT_EQ(WaveformFileMessage(kWaveformCannotLoad).text, "Couldn't load waveform");
  EXPECT_EQ(WaveformFileMessage(kWaveformCannotSave).text, "Couldn't save waveform");
  EXPECT_EQ(WaveformFileMessage(kWaveformCannotSave).caption, "Bummer");
  EXPECT_TRUE(WaveformFileMessage(kWaveformOk).Empty());
}

}  // namespace
}  // namespace sonimox
