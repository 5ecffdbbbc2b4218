// The song file: sizes, byte-identical round trips, the old version, codes and damaged files.
#include "files/song_file.h"

#include <gtest/gtest.h>

#include <random>

#include "files/file_test_support.h"
#include "model/record_layout.h"

namespace sonimox {
namespace {

using test::ExpectConsistent;
using test::PutLE16;
using test::PutLE32;
using test::ReadBytes;
using test::WriteBytes;

namespace ins = record::instrument;
// One Subsong in the file: its 180-byte record and then its layout, 16564 bytes in all.
constexpr size_t kSubsongBytes = 16564;

// A new song plus the default arpeggio tables, which take the file's last 256 bytes.
Song NewDefaultSong() {
  Song s;
  NewSong(s);
  InstallDefaultArpeggioTables(s);
  return s;
}

// Offset of Instrument i's record in a file image whose instruments before i have no samples.
size_t InstrumentOffset(const Song& s, int i) {
  // The pattern area is 5 bytes per element of patterns: 640 bytes for the new song's two 64-row
  // patterns.
  size_t at = record::header::kSize + s.subsongs.size() * kSubsongBytes + s.patterns.size() * 5;
  // Each name is a 4-byte length, its characters and a zero, so "Empty" takes 10 bytes.
  for (const std::string& n : s.patternNames) at += 4 + n.size() + 1;
  // Sample data is stored at 2 bytes per frame after each Instrument record.
  for (int k = 0; k < i; ++k) at += ins::kSize + s.instruments[size_t(k)]->sampleData.size() * 2;
  return at;
}

TEST(SongFile, NewSongSavesTo26243BytesInVersion3457) {
  test::ScratchDir dir;
  const Song song = NewDefaultSong();
  ASSERT_EQ(SaveSong(song, dir / "new.sms"), kSongSaved);
  const std::vector<uint8_t> bytes = ReadBytes(dir / "new.sms");
  ASSERT_EQ(bytes.size(), 26243u);
  // The version is little-endian: 3457 is 0x0D81, stored as 0x81, 0x0D.
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 3457);
  EXPECT_EQ(bytes[4], 2);   // patterns
  EXPECT_EQ(bytes[8], 1);   // subsongs
  EXPECT_EQ(bytes[12], 1);  // instruments
  // The Subsong's layout placeholder is zero, its first layout entry {0, 64} follows the record.
  for (size_t i = 52; i < 52 + 64; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // The layout entry after the 180-byte record keeps its length at offset 2: 64 rows.
  EXPECT_EQ(bytes[52 + 180 + 2], 64);
  // The pattern names: 6 bytes "Empty\0", then 5 bytes "Pat1\0".
  const size_t names = 52 + kSubsongBytes + 640;
  // The stored name length counts the closing zero: 6 for "Empty".
  EXPECT_EQ(bytes[names], 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[names + 4])), "Empty");
  // The second name starts 4 + 6 bytes after the first, and its length 5 is "Pat1" plus its zero.
  EXPECT_EQ(bytes[names + 10], 5);
  // The arpeggio tables close the file.
  EXPECT_EQ(int8_t(bytes[26243 - 256 + 16 + 2]), 7);
}

TEST(SongFile, SaveLoadSaveIsByteIdenticalForAFeatureRichSong) {
  test::ScratchDir dir;
  const Song original = test::FeatureRichSong();
  ASSERT_EQ(CheckSongInvariants(original), "");
  ASSERT_EQ(SaveSong(original, dir / "rich.sms"), kSongSaved);

  Song song;
  const SongLoadResult result = ReadSongFile(dir / "rich.sms", song);
  ASSERT_EQ(result.code, kSongLoaded);
  EXPECT_FALSE(result.HasWarnings());
  EXPECT_EQ(CheckSongInvariants(song), "");
  ASSERT_EQ(SaveSong(song, dir / "again.sms"), kSongSaved);
  // The second save must match the first byte for byte, so reserved bytes and paddings survive the
  // load as well.
  EXPECT_EQ(ReadBytes(dir / "rich.sms"), ReadBytes(dir / "again.sms"));

  EXPECT_EQ(song.patternNames[2], std::string(500, 'L'));
  EXPECT_EQ(song.patternNames[3], "");
  EXPECT_EQ(song.header.reserved, original.header.reserved);
  EXPECT_EQ(song.subsongs[2].reserved[11], 0xA2);
  EXPECT_EQ(song.subsongs[1].layout[2][7].pattern, 3);
  EXPECT_EQ(song.Instr(1).sampleData, original.Instr(1).sampleData);
  EXPECT_EQ(song.Instr(1).effects[1].padding, (std::array<uint8_t, 2>{0xEE, 0xDD}));
  EXPECT_EQ(song.Instr(2).sharedSample, 2);
  EXPECT_FALSE(song.Instr(2).HasSample());
}

TEST(SongFile, Version3456SampledInstrumentGetsFreshPointsAndSavesAs3457) {
  Song old = test::FeatureRichSong();
  std::vector<uint8_t> image = SongFileImage(old);
  // Rewriting the version to 3456 makes the reader treat the Instrument records as the old layout.
  PutLE16(image, 0, 3456);
  // Bytes 444..511 of an old record hold anything; they are not sample points yet.
  const size_t at = InstrumentOffset(old, 1);
  // Every byte of 444..511 is set to its own low 8 bits, so any of them taken as sample points
  // would give values other than the expected ones.
  for (size_t i = 444; i < 512; ++i) image[at + i] = uint8_t(i);

  Song song;
  ASSERT_EQ(ReadSongImage(image.data(), image.size(), song).code, kSongLoaded);
  const Instrument& in = song.Instr(1);
  EXPECT_EQ(in.startPoint, 0);
  EXPECT_EQ(in.loopPoint, 0);
  // The end point is set to the sample's length, 1000 frames, and the other points and flags are
  // zeroed.
  EXPECT_EQ(in.endPoint, 1000);
  EXPECT_EQ(in.loopFlg, 0);
  EXPECT_EQ(in.bidirLoopFlg, 0);
  EXPECT_EQ(in.sharedSample, 0);
  EXPECT_EQ(in.reserved2, decltype(in.reserved2){});
  EXPECT_EQ(in.SampleFrames(), 1000);
  EXPECT_EQ(song.Instr(2).sharedSample, 0);  // sharing did not exist either
  EXPECT_EQ(song.Instr(2).endPoint, 0);

  const std::vector<uint8_t> saved = SongFileImage(song);
  // A song read from an old file is always saved in the current version.
  EXPECT_EQ(saved[0] | (saved[1] << 8), 3457);
}

TEST(SongFile, VersionIsJudgedAsSoonAsItsTwoBytesAreRead) {
  test::ScratchDir dir;
  struct Case {
    std::vector<uint8_t> bytes;
    int code;
  };
  // One byte or none cannot hold the version and counts as corrupt; a readable version that is not
  // 3456 or 3457 is not valid; a good version followed by too few bytes is corrupt.
  const std::vector<Case> cases = {
      {{}, kSongCorrupt},
      {{0x81}, kSongCorrupt},
      {std::vector<uint8_t>(20, 0), kSongNotValid},
      {{0x7F, 0x0D}, kSongNotValid},                     // 3455
      {{0x82, 0x0D, 0, 0, 0}, kSongNotValid},            // 3458
      {{0x80, 0x0D, 0, 0, 0, 0, 0, 0}, kSongCorrupt},    // 3456, then too short
      {{0x81, 0x0D, 1, 2, 3}, kSongCorrupt},             // 3457, then too short
      {std::vector<uint8_t>(512, 0x40), kSongNotValid},  // a waveform file
  };
  // The image of an untouched song, compared after each failed read to show the target was left as
  // it was.
  const std::vector<uint8_t> untouched = SongFileImage(test::FeatureRichSong());
  for (const Case& c : cases) {
    WriteBytes(dir / "x.sms", c.bytes);
    Song song = test::FeatureRichSong();
    EXPECT_EQ(ReadSongFile(dir / "x.sms", song).code, c.code) << c.bytes.size() << " bytes";
    EXPECT_EQ(SongFileImage(song), untouched) << "a failed read changed its target";
  }
  Song song = test::FeatureRichSong();
  EXPECT_EQ(ReadSongFile(dir / "missing.sms", song).code, kSongCannotOpen);
  // A directory cannot be opened as a song file.
  EXPECT_EQ(ReadSongFile(dir.Path().string(), song).code, kSongCannotOpen);  // a directory
  EXPECT_EQ(SongFileImage(song), untouched);
}

// Each edit of a good image that breaks a count, length or size, and the code it must give.
TEST(SongFile, DamagedCountsAndLengthsAreRefusedAsCorrupt) {
  const Song good = test::FeatureRichSong();
  const std::vector<uint8_t> image = SongFileImage(good);
  const size_t layout0 = 52 + 180;  // first layout entry of Subsong 0
  // Names follow the header, three Subsongs and four patterns of 320 bytes each.
  const size_t names = 52 + 3 * kSubsongBytes + 4 * 320;
  const size_t sampled = InstrumentOffset(good, 1);
  struct Case {
    const char* what;
    size_t at;
    int64_t value;
    bool wide;
  };
  // Each case writes one value; sample sizes are byte counts of 2-byte frames, so an odd size is
  // damage too.
  const std::vector<Case> cases = {
      {"one pattern", 4, 1, true},
      {"huge pattern count", 4, 0x7FFFFFFF, true},
      {"negative pattern count", 4, -5, true},
      {"no subsong", 8, 0, true},
      {"huge subsong count", 8, 0x10000000, true},
      {"no instrument", 12, 0, true},
      {"negative instrument count", 12, -1, true},
      {"one more instrument than stored", 12, 4, true},
      {"layout length 0", layout0 + 2, 0, false},
      {"layout length 65", layout0 + 2, 65, false},
      {"negative layout length", layout0 + 4 * 255 + 2, -1, false},
      {"name length 0", names, 0, true},
      {"negative name length", names, -1, true},
      {"name length past the end", names, 0x7FFFFFF0, true},
      {"odd sample size", sampled + ins::kSampleSize, 1999, true},
      {"negative sample size", sampled + ins::kSampleSize, -2000, true},
      {"sample size past the end", sampled + ins::kSampleSize, 0x7FFFFFFE, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = image;
    // Counts and sizes are 32-bit; layout lengths are 16-bit.
    if (c.wide) PutLE32(bad, c.at, c.value);
    else PutLE16(bad, c.at, int(c.value));
    Song song = test::FeatureRichSong();
    EXPECT_EQ(ReadSongImage(bad.data(), bad.size(), song).code, kSongCorrupt) << c.what;
    // The target still holding its three Subsongs shows the failed read did not touch it.
    EXPECT_EQ(song.SubsongCount(), 3) << c.what << ": the target was touched";
  }
}

TEST(SongFile, ReferencesToNothingAreKeptAndCounted) {
  Song s = test::FeatureRichSong();
  // Each reference below names something that does not exist; the reader must keep it as stored
  // and only count it.
  s.subsongs[0].layout[0][0].pattern = 4;  // patterns 0..3 exist
  s.subsongs[2].layout[15][9].pattern = -3;
  s.Cell(1, 5).instrument = 4;  // instruments 1..3 exist
  s.Cell(0, 0).instrument = 255;
  s.Instr(0).sharedSample = 1;  // names an Instrument without sample data
  s.Instr(2).endPoint = 1001;   // past the 1000 frames it plays
  const std::vector<uint8_t> image = SongFileImage(s);

  test::ScratchDir dir;
  WriteBytes(dir / "dangling.sms", image);
  Song song;
  const SongLoadResult r = ReadSongFile(dir / "dangling.sms", song);
  ASSERT_EQ(r.code, kSongLoaded);
  // Two layout entries, two cell instruments, one shared sample and one end point are out of
  // range, matching the edits above.
  EXPECT_EQ(r.danglingLayoutEntries, 2);
  EXPECT_EQ(r.danglingCellInstruments, 2);
  EXPECT_EQ(r.danglingSharedSamples, 1);
  EXPECT_EQ(r.samplePointsOutside, 1);
  EXPECT_EQ(song.subsongs[2].layout[15][9].pattern, -3);
  EXPECT_EQ(song.Cell(0, 0).instrument, 255);
  EXPECT_EQ(song.Instr(0).sharedSample, 1);
  EXPECT_EQ(SongFileImage(song), image);
}

TEST(SongFile, TheSongIsReadAsStoredWithoutTheTrackersDefaults) {
  // A first Subsong of 0 channels and the current selections are the take-over's business.
  Song s = NewDefaultSong();
  // Zero channels would be refused by the tracker's defaults, but the reader must keep it as
  // stored.
  s.subsongs[0].channelCount = 0;
  const std::vector<uint8_t> image = SongFileImage(s);
  Song song;
  ASSERT_EQ(ReadSongImage(image.data(), image.size(), song).code, kSongLoaded);
  EXPECT_EQ(song.subsongs[0].channelCount, 0);
  EXPECT_EQ(SongFileImage(song), image);
}

// Truncated, bit-flipped and lengthened images never read out of bounds and give a Part code.
TEST(SongFile, TruncatedFlippedAndOversizedImagesGiveTheirCodes) {
  const std::vector<uint8_t> image = SongFileImage(test::FeatureRichSong());
  // Every cut up to 600 bytes is tried, then every 211th, and each shorter image must be corrupt.
  for (size_t cut = 0; cut < image.size(); cut += cut < 600 ? 1 : 211) {
    Song song;
    const int code = ReadSongImage(image.data(), cut, song).code;
    ASSERT_EQ(code, kSongCorrupt) << "cut at " << cut;
  }
  // A fixed seed makes the same flips on every run.
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bad = image;
    for (int flips = 1 + round % 8; flips > 0; --flips) {
      // Mostly in the header, layouts, names and records, where the structure lives.
      const size_t at = round % 2 ? rng() % 600 : rng() % bad.size();
      bad[at] ^= uint8_t(1u << (rng() % 8));
    }
    Song song;
    const int code = ReadSongImage(bad.data(), bad.size(), song).code;
    ASSERT_TRUE(code == kSongLoaded || code == kSongNotValid || code == kSongCorrupt) << code;
    // A damaged image that still loads must give a song that passes the consistency checks.
    if (code == kSongLoaded) ExpectConsistent(song);
  }
  std::vector<uint8_t> longer = image;
  // 100000 extra 0xFF bytes after the song must not change the result.
  longer.resize(image.size() + 100000, 0xFF);
  Song song;
  EXPECT_EQ(ReadSongImage(longer.data(), longer.size(), song).code, kSongLoaded);  // trailing bytes are ignored
}

TEST(SongFile, SaveToAnImpossiblePlaceReportsItAndLeavesNoFile) {
  test::ScratchDir dir;
  EXPECT_EQ(SaveSong(NewDefaultSong(), dir / "no/such/dir/x.sms"), kSongCannotCreate);
  // A directory as the target cannot be created as a file either.
  EXPECT_EQ(SaveSong(NewDefaultSong(), dir.Path().string()), kSongCannotCreate);
  EXPECT_EQ(dir.EntryCount(), 0u);
}

TEST(SongFile, MessagesAreTheProgramsOwn) {
  EXPECT_TRUE(SongLoadMessage(kSongLoaded).Empty());
  EXPECT_EQ(SongLoadMessage(kSongNoMemory).text, "Not enough memory.\nTry closing some programs first or reset your computer");
  EXPECT_EQ(SongLoadMessage(kSongNotValid).text, "Couldn't load song.\nThe file you specified isn't a valid Sonimox song");
  EXPECT_EQ(SongLoadMessage(kSongCorrupt).text, "Couldn't load song.\nThe file is corrupt");
  EXPECT_EQ(SongLoadMessage(kSongCannotOpen).text, "Couldn't load song.\nCheck if the filename or filelocation is valid");
  EXPECT_EQ(SongLoadMessage(kZipNoTempDir).text, "Couldn't create a temporary directory to unzip in...");
  EXPECT_EQ(SongLoadMessage(kZipCannotUnzip).text,
            "Error trying to unzip.\nAre you sure the Info-zip DLL(unzip32.dll) is in the active path?...");
  EXPECT_EQ(SongLoadMessage(kZipNoSong).text, "The archive does not contain a Sonimox song");
  // Codes 1 to 7 all share the caption "Bummer".
  for (int code = 1; code <= 7; ++code) EXPECT_EQ(SongLoadMessage(code).caption, "Bummer");
  EXPECT_EQ(SongSaveMessage(kSongCannotCreate).text, "Couldn't save song.\nCheck if the filename or filelocation is valid");
  EXPECT_EQ(SongSaveMessage(kSongWriteError).text,
            "Couldn't save song.\nCheck if there's still enough diskspace left and try again");
  EXPECT_TRUE(SongSaveMessage(kSongSaved).Empty());
}

}  // namespace
}  // namespace sonimox
