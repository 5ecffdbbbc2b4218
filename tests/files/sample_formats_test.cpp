// Samples in every common form: each loads as mono 16-bit 44100 Hz frames of the right length,
// pitch and height, says what it was converted from, and the plain form is taken frame for frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/byte_io.h"
#include "files/sample_decode.h"
#include "files/wav_file.h"

namespace sonimox {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
  return std::string(SONIMOX_FIXTURES) + "/wav/" + name;
}

// The average distance between upward zero crossings of the frames well inside the sample (or
// inside its first `end` frames).
double Period(const std::vector<int16_t>& f, size_t end = SIZE_MAX) {
  std::vector<size_t> up;
  for (size_t k = 100; k + 100 < std::min(f.size(), end); ++k)
    if (f[k - 1] < 0 && f[k] >= 0) up.push_back(k);
  if (up.size() < 2) return 0;
  return double(up.back() - up.front()) / double(up.size() - 1);
}

int Peak(const std::vector<int16_t>& f) {
  int peak = 0;
  for (size_t k = 100; k + 100 < f.size(); ++k) peak = std::max(peak, std::abs(int(f[k])));
  return peak;
}

TEST(SampleFormats, EachFormLoadsWithItsLengthPitchAndHeight) {
  // A tone of 441 Hz at half scale: a period of 100 frames at 44100 Hz, a peak of 16384.
  struct Case {
    const char* file;
    const char* form;  // as the help bar names it; empty for the plain form
    size_t frames;
    double height = 0.5;
    double heightTolerance = 0.03;  // a lossy code gets more
  };
  const Case cases[] = {
      {"sine441_mono16_44100.wav", "", 2205},
      {"sine441_mono8_44100.wav", "mono 44100 Hz 8-bit", 2205},
      {"sine441_mono24_44100.wav", "mono 44100 Hz 24-bit", 2205},
      {"sine441_mono24_extensible_44100.wav", "mono 44100 Hz 24-bit", 2205},
      {"sine441_float_44100.wav", "mono 44100 Hz 32-bit float", 2205},
      {"sine441_mono16_22050.wav", "mono 22050 Hz 16-bit", 2206},  // 1103 frames of 22050 Hz
      {"sine441_stereo16_48000.wav", "stereo 48000 Hz 16-bit", 2205},
      {"sine441_stereo24_48000.wav", "stereo 48000 Hz 24-bit", 2205},
      {"sine441_3ch24_96000.wav", "3-channel 96000 Hz 24-bit", 882},
      {"sine441_stereo24_48000.flac", "FLAC stereo 48000 Hz 24-bit", 2205},
      {"sine441_stereo_44100.ogg", "Ogg stereo 44100 Hz Vorbis", 2205, 0.5, 0.06},
      {"sine441_mono16_32000.aiff", "AIFF mono 32000 Hz 16-bit", 2205},
      {"sine441_left_only_44100.wav", "stereo 44100 Hz 16-bit", 2205, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LoadedSample s;
    ASSERT_EQ(ReadSampleFile(Fixture(c.file), s), kWavOk) << s.problem;
    EXPECT_EQ(s.form, c.form);
    EXPECT_NEAR(double(s.frames.size()), double(c.frames), 1.0);
    EXPECT_NEAR(Period(s.frames), 100.0, 0.5);
    EXPECT_NEAR(Peak(s.frames), 32768 * c.height, 32768 * c.height * c.heightTolerance);
  }
}

// The files of the plain WAV rules' refusals (22050 Hz, 440 Hz, 0.02 s): every one loads now. The
// ADPCM ones end on a whole block of their code, after the tone.
TEST(SampleFormats, WavsThePlainRulesRefuseLoadConverted) {
  struct Case {
    const char* file;
    size_t frames;
  };
  const Case cases[] = {{"stereo16.wav", 882},   {"stereo_msadpcm.wav", 2024},   {"mono_imaadpcm.wav", 1010},
                        {"mono_float.wav", 882}, {"mono24_extensible.wav", 882}, {"mono24.wav", 882},
                        {"mono8.wav", 882}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LoadedSample s;
    ASSERT_EQ(ReadSampleFile(Fixture(c.file), s), kWavOk) << s.problem;
    EXPECT_NE(s.form, "");
    EXPECT_EQ(s.frames.size(), c.frames);
    EXPECT_NEAR(Period(s.frames, 882), 44100.0 / 440, 1.0);
  }
}

// A mono 16-bit 44100 Hz WAV is the data chunk's frames as they are, whatever else the file holds.
TEST(SampleFormats, ThePlainFormGivesTheDataChunksFramesUnchanged) {
  std::vector<uint8_t> image;
  ASSERT_EQ(ReadWholeFile(Fixture("sine441_mono16_44100.wav"), image, 1 << 20), FileReadResult::ok);
  WaveChunks chunks;
  ASSERT_EQ(CheckWaveImage(image.data(), image.size(), chunks), kWavOk);
  std::vector<int16_t> raw(chunks.dataSize / 2);
  for (size_t k = 0; k < raw.size(); ++k)
    raw[k] = int16_t(image[chunks.dataOffset + 2 * k] | (image[chunks.dataOffset + 2 * k + 1] << 8));
  LoadedSample s;
  ASSERT_EQ(ReadSampleBytes(image.data(), image.size(), s), kWavOk);
  EXPECT_EQ(s.frames, raw);
  EXPECT_EQ(s.form, "");
  // And saved again it is the same file's frames.
  std::vector<int16_t> back;
  const std::vector<uint8_t> saved = WaveFileBytes(s.frames);
  ASSERT_EQ(ReadSampleImage(saved.data(), saved.size(), back), kWavOk);
  EXPECT_EQ(back, raw);
}

// What is no sound file is refused with a message naming the file and the problem; a broken WAV
// keeps the WAV message. The frames are left as they were.
TEST(SampleFormats, WhatIsNoSoundIsRefusedNamingTheFileAndTheProblem) {
  const fs::path dir = fs::temp_directory_path() / "sonimox-sample-formats";
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Case {
    const char* name;
    std::string bytes;
    int code;
  };
  std::string emptyData = std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20) +
                          std::string("\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0", 16) +
                          std::string("data\0\0\0\0", 8);
  const Case cases[] = {
      {"notes.wav", "These are my notes, not a sample.\n", kWavNotReadable},
      {"empty.flac", "", kWavNotReadable},
      {"nodata.wav", emptyData, kWavNotValid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    LoadedSample s{{1, 2, 3}, "before", {}, {}};
    EXPECT_EQ(ReadSampleFile(path.string(), s), c.code);
    EXPECT_EQ(s.frames, (std::vector<int16_t>{1, 2, 3}));
    const UserMessage m = SampleLoadMessage(c.code, path.string(), s.problem);
    EXPECT_EQ(m.caption, "Bummer");
    EXPECT_NE(m.text.find("\n\n" + path.string()), std::string::npos) << m.text;
    if (c.code == kWavNotReadable) {
      EXPECT_EQ(
          m.text.rfind("Couldn't load sample.\nSonimox reads WAV, AIFF, FLAC and Ogg Vorbis samples", 0), 0u);
      EXPECT_FALSE(s.problem.empty());
    }
  }
  fs::remove_all(dir);
}

// The sample's name is its path in the Song's 8-bit text: Latin-1 letters kept, others "?".
TEST(SampleFormats, ThePathBecomesTheNameInTheSongsText) {
  const fs::path dir = fs::temp_directory_path() / "sonimox-sample-names";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "Fl\xc3\xb6te \xce\xa9.wav";  // "Flöte Ω.wav" in UTF-8
  fs::copy_file(Fixture("sine441_mono16_44100.wav"), path);
  LoadedSample s;
  ASSERT_EQ(ReadSampleFile(path.string(), s), kWavOk);
  EXPECT_EQ(s.name, dir.string() + "/Fl\xf6te ?.wav");
  fs::remove_all(dir);
}

TEST(SampleFormats, FramesAreRoundedAndClipped) {
  EXPECT_EQ(FrameOf(0.5f), 16384);
  EXPECT_EQ(FrameOf(-1.0f), -32768);
  EXPECT_EQ(FrameOf(1.0f), 32767);
  EXPECT_EQ(FrameOf(3.0f), 32767);
  EXPECT_EQ(FrameOf(-3.0f), -32768);
  EXPECT_EQ(FrameOf(100.4f / 32768), 100);
  EXPECT_EQ(FrameOf(-100.6f / 32768), -101);
  EXPECT_EQ(FrameOf(std::nanf("")), 0);
}

TEST(SampleFormats, TheSampleEditorTakesTheKindsItOffers) {
  for (const char* name : {"a.wav", "b.WAV", "c.aif", "d.aiff", "e.AIFC", "f.flac", "g.ogg", "h.oga"})
    EXPECT_TRUE(IsSampleFileName(name)) << name;
  for (const char* name : {"a.sms", "b.mp3", "wav", "c.wav.txt", ""})
    EXPECT_FALSE(IsSampleFileName(name)) << name;
}

}  // namespace
}  // namespace sonimox
