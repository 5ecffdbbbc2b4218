// Bounded byte reading and whole-file reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "files/byte_io.h"

namespace sonimox {
namespace {

// Reads the same seven bytes both ways: 34 12 little-endian gives 0x1234 and 78 56 34 12 gives
// 0x12345678, while after Seek(0) big-endian reads of those bytes give 0x3412 and 0x78563412.
TEST(ByteReader, ReadsBothEndiansAndRefusesPastTheEnd) {
  const std::vector<uint8_t> bytes = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF};
  ByteReader r(bytes);
  uint16_t u16;
  uint32_t u32;
  ASSERT_TRUE(r.U16LE(u16));
  EXPECT_EQ(u16, 0x1234);
  ASSERT_TRUE(r.U32LE(u32));
  EXPECT_EQ(u32, 0x12345678u);
  int16_t i16;
  EXPECT_FALSE(r.I16LE(i16));  // one byte left
  // The refused two-byte read leaves the position at 6, so the last byte can still be read.
  EXPECT_EQ(r.Position(), 6u);
  int8_t i8;
  ASSERT_TRUE(r.I8(i8));
  EXPECT_EQ(i8, -1);
  EXPECT_EQ(r.Take(1), nullptr);
  // Only seven bytes exist, so a seek to 8 is refused.
  EXPECT_FALSE(r.Seek(8));
  ASSERT_TRUE(r.Seek(0));
  ASSERT_TRUE(r.U16BE(u16));
  EXPECT_EQ(u16, 0x3412);
  ASSERT_TRUE(r.U32BE(u32));
  EXPECT_EQ(u32, 0x78563412u);
}

TEST(ReadWholeFile, RefusesLargeFilesBeforeReadingAndTellsMissingOnes) {
  // The process id keeps concurrent runs of this test apart, and the remove_all first clears
  // whatever an earlier run left behind.
  const auto dir =
      std::filesystem::temp_directory_path() / ("sonimox-byteio-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "a.bin").string();
  std::ofstream(path, std::ios::binary) << "\x01\x02\x03";
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(path, back, 100), FileReadResult::ok);
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3}));
  // The limit of 2 is below the file's 3 bytes; ReadFilePrefix with the same limit returns the
  // first two bytes instead of failing.
  EXPECT_EQ(ReadWholeFile(path, back, 2), FileReadResult::tooLarge);
  ASSERT_EQ(ReadFilePrefix(path, back, 2), FileReadResult::ok);
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(ReadWholeFile((dir / "nothing").string(), back, 100), FileReadResult::cannotOpen);
  EXPECT_EQ(ReadWholeFile(dir.string(), back, 100), FileReadResult::cannotOpen);  // a directory
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sonimox
