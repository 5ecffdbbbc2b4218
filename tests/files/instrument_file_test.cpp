// The instrument file: sizes, the version 1234 conversion, the version check, appending.
#include "files/instrument_file.h"

#include <gtest/gtest.h>

#include <random>

#include "files/file_test_support.h"
#include "files/waveform_file.h"
#include "model/record_layout.h"

namespace sonimox {
namespace {

using test::PutLE16;
using test::PutLE32;
using test::ReadBytes;
using test::WriteBytes;
namespace ins = record::instrument;

// Builds a new song whose first instrument has a ramp sample of the given length plus non-default
// points, flags, reserved bytes, effect and wave values, as a source for saving and reading back.
Song SongWithSample(int frames) {
  Song s;
  NewSong(s);
  Instrument& in = s.Instr(0);
  SetFixedString(in.name, "Kick");
  in.sampleData.assign(size_t(frames), 0);
  // Values rise by 31 per frame from -9000, so at 1000 frames the largest is 21969 and nothing
  // wraps.
  for (int i = 0; i < frames; ++i) in.sampleData[size_t(i)] = int16_t(i * 31 - 9000);
  in.startPoint = 5;
  in.loopPoint = 300;
  in.endPoint = frames;
  in.loopFlg = 1;
  in.reserved2[3] = 0x5A;
  in.effects[3].type = 9;
  in.waves[7][128] = -1234;
  return s;
}

TEST(InstrumentFile, SizesAndThePresenceMarker) {
  test::ScratchDir dir;
  Song plain;
  NewSong(plain);
  ASSERT_EQ(SaveInstrument(plain, 0, dir / "plain.smi"), kInstrumentOk);
  const std::vector<uint8_t> a = ReadBytes(dir / "plain.smi");
  // An instrument without a sample is 8712 bytes, bytes 512..515 are all zero, and the first two
  // bytes hold version 1235, low byte first.
  ASSERT_EQ(a.size(), 8712u);
  EXPECT_EQ(a[512] | a[513] | a[514] | a[515], 0);
  EXPECT_EQ(a[0] | (a[1] << 8), 1235);

  ASSERT_EQ(SaveInstrument(SongWithSample(1000), 0, dir / "sampled.smi"), kInstrumentOk);
  const std::vector<uint8_t> b = ReadBytes(dir / "sampled.smi");
  // 1000 frames add 2000 bytes, two per int16 frame, and the low 16 bits of the size stored at 516
  // read 2000.
  ASSERT_EQ(b.size(), 8712u + 2000u);
  EXPECT_NE(b[512] | b[513] | b[514] | b[515], 0);
  EXPECT_EQ(b[516] | (b[517] << 8), 2000);
}

TEST(InstrumentFile, ReadGivesTheSavedInstrumentByteForByte) {
  test::ScratchDir dir;
  Song source = SongWithSample(1000);
  ASSERT_EQ(SaveInstrument(source, 0, dir / "kick.smi"), kInstrumentOk);
  Instrument in;
  ASSERT_EQ(ReadInstrumentFile(dir / "kick.smi", in), kInstrumentOk);
  // Comparing whole images checks every field at once, reserved bytes included.
  EXPECT_EQ(InstrumentFileImage(in), InstrumentFileImage(source.Instr(0)));
  EXPECT_EQ(FixedString(in.name), "Kick");
  EXPECT_EQ(in.reserved2[3], 0x5A);
  EXPECT_EQ(in.SampleFrames(), 1000);
}

TEST(InstrumentFile, Version1234GetsFreshSamplePoints) {
  std::vector<uint8_t> image = InstrumentFileImage(SongWithSample(1000).Instr(0));
  // The version is set to 1234 while the rest of the image stays as written for 1235.
  PutLE16(image, 0, 1234);
  // Bytes 444..511 get non-zero values, so the expected results below can only come from the
  // reader resetting the points.
  for (size_t i = 444; i < 512; ++i) image[i] = uint8_t(0xC0 + i % 7);
  Instrument in;
  ASSERT_EQ(ReadInstrumentImage(image.data(), image.size(), in), kInstrumentOk);
  EXPECT_EQ(in.startPoint, 0);
  EXPECT_EQ(in.loopPoint, 0);
  // The end point becomes frames minus one: 1000 frames give 999, and start, loop, shared sample
  // and both loop flags go to zero.
  EXPECT_EQ(in.endPoint, 999);
  EXPECT_EQ(in.sharedSample, 0);
  EXPECT_EQ(in.loopFlg, 0);
  EXPECT_EQ(in.bidirLoopFlg, 0);
  EXPECT_EQ(in.SampleFrames(), 1000);
  // Saved again, it is a 1235 record and keeps the points it now has.
  const std::vector<uint8_t> again = InstrumentFileImage(in);
  EXPECT_EQ(again[0] | (again[1] << 8), 1235);

  // Without a sample every old-layout byte 444..511 reads as zero.
  Song plain;
  NewSong(plain);
  image = InstrumentFileImage(plain.Instr(0));
  PutLE16(image, 0, 1234);
  // Without a sample, even 0xFF in every one of these bytes must read back as zero.
  for (size_t i = 444; i < 512; ++i) image[i] = 0xFF;
  ASSERT_EQ(ReadInstrumentImage(image.data(), image.size(), in), kInstrumentOk);
  const std::vector<uint8_t> cleared = InstrumentFileImage(in);
  for (size_t i = 444; i < 512; ++i) ASSERT_EQ(cleared[i], 0) << i;
  EXPECT_FALSE(in.HasSample());
}

TEST(InstrumentFile, OtherFilesAreRefusedAndLeaveTheTargetAlone) {
  test::ScratchDir dir;
  Wave saw = PresetWaves()[4].points;
  ASSERT_EQ(SaveWaveform(saw, dir / "saw.smw"), kWaveformOk);
  std::vector<uint8_t> sampled = InstrumentFileImage(SongWithSample(1000).Instr(0));
  std::vector<uint8_t> truncated(sampled.begin(), sampled.end() - 1);
  std::vector<uint8_t> oddSize = sampled;
  // 1999 is an odd byte count and cannot hold whole int16 frames.
  PutLE32(oddSize, ins::kSampleSize, 1999);
  std::vector<uint8_t> negativeSize = sampled;
  PutLE32(negativeSize, ins::kSampleSize, -2000);
  WriteBytes(dir / "truncated.smi", truncated);
  WriteBytes(dir / "odd.smi", oddSize);
  WriteBytes(dir / "negative.smi", negativeSize);
  // 0xD3 0x04 is 1235 low byte first, so this file has the right version but is far too short;
  // one.smi holds only half the version.
  WriteBytes(dir / "short.smi", {0xD3, 0x04, 1, 2, 3});
  WriteBytes(dir / "one.smi", {0xD3});
  struct Case {
    std::string path;
    InstrumentFileCode code;
  };
  const std::vector<Case> cases = {
      {dir / "saw.smw", kInstrumentWrongVersion},      {dir / "truncated.smi", kInstrumentCannotLoad},
      {dir / "odd.smi", kInstrumentCannotLoad},        {dir / "negative.smi", kInstrumentCannotLoad},
      {dir / "short.smi", kInstrumentCannotLoad},      {dir / "one.smi", kInstrumentCannotLoad},
      {dir / "missing.smi", kInstrumentCannotLoad},    {dir.Path().string(), kInstrumentCannotLoad},
  };
  for (const Case& c : cases) {
    // Each refused file must leave the target's name unchanged and give it no sample.
    Instrument in = InstrumentTemplate();
    SetFixedString(in.name, "Before");
    EXPECT_EQ(ReadInstrumentFile(c.path, in), c.code) << c.path;
    EXPECT_EQ(FixedString(in.name), "Before") << c.path;
    EXPECT_FALSE(in.HasSample()) << c.path;
  }
}

TEST(InstrumentFile, AnInstrumentPlayingAnothersSampleIsNotSaved) {
  test::ScratchDir dir;
  Song song = SongWithSample(500);
  song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  song.Instr(1).sharedSample = 1;
  EXPECT_EQ(SaveInstrument(song, 1, dir / "shared.smi"), kInstrumentSharedSample);
  // No file was created, so the shared-sample check comes before the file is opened.
  EXPECT_EQ(dir.EntryCount(), 0u);
  // The parent directories do not exist, so opening the file fails.
  EXPECT_EQ(SaveInstrument(song, 0, dir / "no/dir/x.smi"), kInstrumentCannotSave);
}

TEST(InstrumentFile, DamagedImagesNeverReadPastTheirEnd) {
  const std::vector<uint8_t> image = InstrumentFileImage(SongWithSample(300).Instr(0));
  // Every 37th length from 0 up to one byte short of the full image must be refused.
  for (size_t cut = 0; cut < image.size(); cut += 37) {
    Instrument in;
    ASSERT_EQ(ReadInstrumentImage(image.data(), cut, in), kInstrumentCannotLoad) << cut;
  }
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = image;
    // One round in three flips a bit in the two version bytes; the others flip one in bytes
    // 512..519.
    const size_t at = round % 3 == 0 ? rng() % 2 : 512 + rng() % 8;  // the version, marker and size
    bad[at] ^= uint8_t(1u << (rng() % 8));
    Instrument in;
    const InstrumentFileCode code = ReadInstrumentImage(bad.data(), bad.size(), in);
    // A damaged image may load or be refused, but only with one of these three codes.
    ASSERT_TRUE(code == kInstrumentOk || code == kInstrumentCannotLoad || code == kInstrumentWrongVersion) << code;
    if (code == kInstrumentOk) {
      // On success the sample cannot be larger than the bytes after the 8712-byte fixed part, so
      // the stored size never makes the reader run past the buffer.
      ASSERT_LE(in.sampleData.size() * 2, bad.size() - 8712);
    }
  }
}

TEST(InstrumentFile, MessagesAreTheProgramsOwn) {
  EXPECT_EQ(InstrumentFileMessage(kInstrumentSharedSample).text,
            "This instrument uses shared sample data so I can't save the instrument.\nYou can only save these "
            "instruments by saving the total song!");
  EXPECT_EQ(InstrumentFileMessage(kInstrumentSharedSample).caption, "Oh oh...");
  EXPECT_EQ(InstrumentFileMessage(kInstrumentCannotSave).text, "Couldn't save instrument");
  EXPECT_EQ(InstrumentFileMessage(kInstrumentCannotLoad).text, "Couldn't load instrument");
  EXPECT_EQ(InstrumentFileMessage(kInstrumentWrongVersion).text,
            "The instrument isn't saved with a compatible version of Sonimox or is not saved with Sonimox at all");
  EXPECT_EQ(InstrumentFileMessage(kInstrumentNoSampleMemory).text, "Couldn't allocate memory for the sampledata");
  // Every error code except kInstrumentSharedSample uses the caption "Bummer".
  for (auto code : {kInstrumentCannotSave, kInstrumentCannotLoad, kInstrumentWrongVersion, kInstrumentNoSampleMemory})
    EXPECT_EQ(InstrumentFileMessage(code).caption, "Bummer");
  // kInstrumentOk has no message to show.
  EXPECT_TRUE(InstrumentFileMessage(kInstrumentOk).Empty());
}

}  // namespace
}  // namespace sonimox
