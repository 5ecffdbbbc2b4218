// The one file writer: whole files and streamed ones appear only complete, with a document's
// usual permissions; every failure leaves the old file and no temporary file.
#include "files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files/file_test_support.h"

namespace sonimox {
namespace {

namespace fs = std::filesystem;

TEST(WriteFileAtomically, ReplacesTheOldFileOrLeavesItAndTellsWhy) {
  test::ScratchDir dir;
  const std::string path = dir / "a.bin";
  test::WriteBytes(path, {9, 9});
  ASSERT_EQ(WriteFileAtomically(path, std::vector<uint8_t>{1, 2, 3}), FileWriteResult::ok);
  EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(WriteFileAtomically(dir / "missing/b.bin", std::vector<uint8_t>{1}),
            FileWriteResult::cannotCreate);
  EXPECT_EQ(WriteFileAtomically("", std::vector<uint8_t>{1}), FileWriteResult::cannotCreate);
  // A directory at the target is refused before anything is written.
  fs::create_directories(dir.Path() / "taken" / "inside");
  EXPECT_EQ(WriteFileAtomically(dir / "taken", std::vector<uint8_t>{1}), FileWriteResult::cannotCreate);
  EXPECT_TRUE(fs::is_directory(dir.Path() / "taken" / "inside"));
  EXPECT_EQ(dir.EntryCount(), 2u);  // a.bin and taken: no temporary file left
}

TEST(WriteFileAtomically, NewFilesGetTheUsualPermissionsUnderTheUmask) {
  test::ScratchDir dir;
  const mode_t old = ::umask(022);
  ASSERT_EQ(WriteFileAtomically(dir / "open.bin", std::vector<uint8_t>{1}), FileWriteResult::ok);
  ::umask(077);
  ASSERT_EQ(WriteFileAtomically(dir / "private.bin", std::vector<uint8_t>{1}), FileWriteResult::ok);
  ::umask(old);
  EXPECT_EQ(fs::status(dir / "open.bin").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(fs::status(dir / "private.bin").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AtomicFileWriter, DiscardsUnlessCommittedAndRefusesWritesAfterAFailure) {
  test::ScratchDir dir;
  const std::string target = dir / "t.bin";
  {
    AtomicFileWriter w(target);
    ASSERT_EQ(w.Open(), FileWriteResult::ok);
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(w.Write(bytes, 3));
  }  // destroyed without Commit
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(dir.EntryCount(), 0u);

  AtomicFileWriter unopened(target);
  const uint8_t byte = 7;
  EXPECT_FALSE(unopened.Write(&byte, 1));
  EXPECT_EQ(unopened.Commit(), FileWriteResult::writeError);
  EXPECT_FALSE(fs::exists(target));

  // The rename is the last step: a directory put at the target meanwhile keeps it.
  AtomicFileWriter late(target);
  ASSERT_EQ(late.Open(), FileWriteResult::ok);
  ASSERT_TRUE(late.Write(&byte, 1));
  fs::create_directories(fs::path(target) / "inside");
  EXPECT_EQ(late.Commit(), FileWriteResult::cannotCreate);
  EXPECT_TRUE(fs::is_directory(fs::path(target) / "inside"));
  EXPECT_EQ(dir.EntryCount(), 1u);
}

}  // namespace
}  // namespace sonimox
