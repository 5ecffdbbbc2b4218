// Helpers for the file tests: a scratch directory, whole-file bytes, a feature-rich song.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/song.h"

namespace sonimox::test {

// Creates a uniquely named directory under the system temp directory on construction and deletes
// it with all its contents on destruction, so each test starts from an empty directory and leaves
// nothing behind.
class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "sonimox-files-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX of the buffer in place and creates the directory, which
    // is why the template is a writable std::string whose data() is passed.
    path_ = ::mkdtemp(templ.data());
  }
  ~ScratchDir() {
    // The error_code overload of remove_all reports failure through ec instead of throwing, so a
    // failed cleanup cannot throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Lets a test write dir / "kick.smi" and get a full path string inside the scratch directory,
  // the form the load and save functions take.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }
  // Counts only the directory's direct entries; the tests use it to show that a refused save
  // created no file.
  size_t EntryCount() const {
    return size_t(std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator()));
  }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // trunc makes the file hold exactly the given bytes even if a longer file was there before.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // istreambuf_iterator copies raw bytes, whitespace included, up to the end of the stream.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string Fixture(const std::string& name) { return std::string(SONIMOX_FIXTURES) + "/" + name; }

// Writes low byte first and uses at(), so an offset past the end throws instead of writing outside
// the vector; v = 1234 (0x04D2) stores 0xD2 then 0x04.
inline void PutLE16(std::vector<uint8_t>& b, size_t at, int v) {
  b.at(at) = uint8_t(v);
  b.at(at + 1) = uint8_t(v >> 8);
}
inline void PutLE32(std::vector<uint8_t>& b, size_t at, int64_t v) {
  // The cast through uint64_t gives two's-complement bytes for negative values: -2000 (0xFFFFF830)
  // is stored as 0x30 0xF8 0xFF 0xFF.
  for (size_t i = 0; i < 4; ++i) b.at(at + i) = uint8_t(uint64_t(v) >> (8 * i));
}

// A song that uses every part of the file: several Subsongs with reserved bytes, long and empty
// pattern names, samples, a shared sample, effect slots with padding, bytes after names' ends.
inline Song FeatureRichSong() {
  Song s;
  NewSong(s);
  InstallDefaultArpeggioTables(s);
  s.header.padding = {7, 9};
  // Distinct values 1, 4, 7 and so on make a dropped or shifted reserved byte show up when images
  // are compared.
  for (size_t i = 0; i < s.header.reserved.size(); ++i) s.header.reserved[i] = uint8_t(i * 3 + 1);
  // Non-default values at index 5 and index 255 show whether the arpeggio tables survive saving
  // and loading.
  s.arpeggioTables[5] = -24;
  s.arpeggioTables[255] = 24;

  for (int k = 0; k < 3; ++k) {
    Subsong sub;
    SetFixedString(sub.name, "Part " + std::to_string(k));
    sub.name[30] = 'z';  // bytes after the terminating zero are kept
    sub.bpm = 90 + k;
    sub.groove = k;
    sub.startBar = k;
    sub.startRow = 3;
    sub.endBar = 9;
    sub.endRow = 63;
    sub.loopBar = 1;
    sub.loopRow = 2;
    sub.songLoop = 1;
    // Each subsong gets a different channel count (16, 15, 14), so subsongs swapped or copied over
    // each other are detected.
    sub.channelCount = int16_t(16 - k);
    sub.echoDelay = 60000;
    sub.amplification = 999;
    sub.mute[3] = 1;
    sub.echo[15] = 255;
    sub.reserved[11] = uint8_t(0xA0 + k);
    // Entries at two different places in the layout, one at [15][255], show whether the layout is
    // carried through whole.
    sub.layout[2][7] = {3, 17};
    sub.layout[15][255] = {2, 1};
    // NewSong already supplies subsongs[0], so the first subsong replaces it and the other two are
    // appended, giving three.
    if (k == 0) s.subsongs[0] = sub;
    else s.subsongs.push_back(sub);
  }

  // One 500-character name and one empty name cover both name extremes.
  s.patternNames = {"Empty", "Pat1", std::string(500, 'L'), ""};
  // Sized to four patterns of kPatternRows so the pattern data matches the four names, as
  // ExpectConsistent requires.
  s.patterns.resize(4 * kPatternRows);
  s.Cell(3, 63) = {131, 200, 3, -7, 76};
  s.Cell(2, 0) = {12, 5, 1, 100, 14};

  Instrument sampled = InstrumentTemplate();
  SetFixedString(sampled.name, "Sampled");
  SetFixedString(sampled.sampleName, "/home/user/samples/kick.wav");
  sampled.sampleData.resize(1000);
  // The product wraps when narrowed to int16_t: at i = 999, 96903 - 30000 = 66903 becomes 66903 -
  // 65536 = 1367.
  for (size_t i = 0; i < sampled.sampleData.size(); ++i) sampled.sampleData[i] = int16_t(i * 97 - 30000);
  sampled.startPoint = 10;
  sampled.loopPoint = 200;
  sampled.endPoint = 1000;
  sampled.loopFlg = 1;
  sampled.bidirLoopFlg = 1;
  sampled.reserved1[0] = 0x11;
  sampled.reserved2[49] = 0x22;
  // The trailing pair fills the effect slot's padding bytes with non-zero values.
  sampled.effects[1] = {1, 2, 3, 4, -5, 6, 7, 8, 17, 1, 1, {0xEE, 0xDD}};
  // The int16 extremes sit in opposite corners of the wave table.
  sampled.waves[15][255] = -32768;
  sampled.waves[0][0] = 32767;

  Instrument sharing = InstrumentTemplate();
  SetFixedString(sharing.name, "Sharing");
  // This instrument has no sample data of its own and only refers to another sample through
  // sharedSample.
  sharing.sharedSample = 2;
  sharing.startPoint = 0;
  sharing.loopPoint = 100;
  sharing.endPoint = 900;

  // Both are appended after the instrument NewSong created, so the song ends up with three
  // instruments.
  s.instruments.push_back(std::make_unique<Instrument>(sampled));
  s.instruments.push_back(std::make_unique<Instrument>(sharing));
  return s;
}

// Structural agreement of the counts and arrays; holds after every load, good or bad.
inline void ExpectConsistent(const Song& s) {
  // The count accessors must agree with the container sizes: three patterns of rows per pattern
  // name.
  ASSERT_EQ(size_t(s.SubsongCount()), s.subsongs.size());
  ASSERT_EQ(size_t(s.PatternCount()), s.patternNames.size());
  ASSERT_EQ(size_t(s.PatternCount()) * kPatternRows, s.patterns.size());
  ASSERT_EQ(size_t(s.InstrumentCount()), s.instruments.size());
  // Lower bounds on the counts: at least one subsong, two patterns and one instrument.
  ASSERT_GE(s.SubsongCount(), 1);
  ASSERT_GE(s.PatternCount(), 2);
  ASSERT_GE(s.InstrumentCount(), 1);
}

// A failed load leaves a new default song with the default arpeggio tables.
inline void ExpectNewSong(const Song& s) {
  ExpectConsistent(s);
  EXPECT_EQ(CheckSongInvariants(s), "");
  EXPECT_EQ(s.SubsongCount(), 1);
  EXPECT_EQ(s.PatternCount(), 2);
  EXPECT_EQ(s.InstrumentCount(), 1);
  EXPECT_EQ(FixedString(s.subsongs[0].name), "Empty");
  EXPECT_EQ(s.subsongs[0].bpm, 120);
  // A failed load must also restore the default arpeggio tables, not keep values from the failed
  // file.
  EXPECT_EQ(s.arpeggioTables, DefaultArpeggioTables());
}

}  // namespace sonimox::test
