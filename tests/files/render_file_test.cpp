// Render to Disk into a file: complete files only, the old file kept on failure or cancel.
#include "files/render_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "files/atomic_file.h"

namespace sonimox {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty directory, a new song in the engine and a started mixer; TearDown
// deletes the directory.
struct RenderFileTest : ::testing::Test {
  fs::path dir;
  Song song;
  PlaybackEngine engine{song};
  std::unique_ptr<MixerState> mixer = std::make_unique<MixerState>();

  void SetUp() override {
    // The process id in the name keeps test runs in separate processes from sharing a directory.
    dir = fs::temp_directory_path() / ("sonimox-render-file-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    NewSong(engine);
    StartMixer(engine, *mixer);
  }
  void TearDown() override { fs::remove_all(dir); }

  void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t FilesInDir() { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
};

TEST_F(RenderFileTest, WritesTheWholeFileAndReplacesAnOldOne) {
  const fs::path out = dir / "song.wav";
  Write(out, "old");
  ASSERT_EQ(RenderToWavFile(engine, *mixer, out.string(), 2), RenderFileResult::ok);
  // 176400 bytes is one second of 44100 Hz stereo 16-bit sound, so two seconds after the 44-byte
  // WAV header come to 352844 bytes.
  EXPECT_EQ(fs::file_size(out), 44u + 2u * 176400u);
  EXPECT_EQ(Read(out).substr(0, 4), "RIFF");
  // One entry means the temporary file was renamed onto the target, not left beside it.
  EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left
  // The finished file must be readable by others.
  EXPECT_NE(fs::status(out).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST_F(RenderFileTest, CancelledRenderLeavesTheOldFile) {
  const fs::path out = dir / "song.wav";
  Write(out, "old");
  // The progress callback returns false once two of the five parts are done, which cancels the
  // render.
  const auto result = RenderToWavFile(engine, *mixer, out.string(), 5, [](int done, int) { return done < 2; });
  EXPECT_EQ(result, RenderFileResult::cancelled);
  EXPECT_EQ(Read(out), "old");
  EXPECT_EQ(FilesInDir(), 1u);
  // A cancel has an empty message, so there is nothing to show the user.
  EXPECT_STREQ(RenderFileMessage(result), "");
}

TEST_F(RenderFileTest, UncreatableFileIsReportedWithTheTrackersMessage) {
  // The parent directory does not exist, so not even the temporary file can be created.
  const fs::path out = dir / "missing" / "song.wav";
  const auto result = RenderToWavFile(engine, *mixer, out.string(), 1);
  EXPECT_EQ(result, RenderFileResult::cannotCreate);
  EXPECT_STREQ(RenderFileMessage(result), "Couldn't save sample.\nCheck if the filename or filelocation is valid");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(RenderFileTest, FailureAtTheEndLeavesWhatWasThere) {
  // The finished temporary file cannot be renamed over a directory.
  const fs::path out = dir / "taken";
  // A directory that is not empty sits at the target path, so the rename at the end fails.
  fs::create_directories(out / "inside");
  const auto result = RenderToWavFile(engine, *mixer, out.string(), 1);
  EXPECT_EQ(result, RenderFileResult::writeFailed);
  EXPECT_STREQ(RenderFileMessage(result),
               "Couldn't save sample.\nCheck if there's still enough diskspace left and try again");
  EXPECT_TRUE(fs::is_directory(out / "inside"));
  // Only the directory remains: the temporary file was removed after the failed rename.
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST(AtomicFileWriter, DiscardsUnlessCommittedAndRefusesWritesAfterAFailure) {
  const fs::path dir = fs::temp_directory_path() / ("sonimox-atomic-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path target = dir / "t.bin";
  {
    // The writer goes out of scope without Commit, so its destructor must discard what was
    // written.
    AtomicFileWriter w(target.string());
    ASSERT_TRUE(w.Open());
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(w.Write(bytes, 3));
  }  // destroyed without Commit
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_empty(dir));

  // A writer that was never opened refuses both Write and Commit and creates nothing.
  AtomicFileWriter unopened(target.string());
  const uint8_t byte = 7;
  EXPECT_FALSE(unopened.Write(&byte, 1));
  EXPECT_FALSE(unopened.Commit());
  EXPECT_FALSE(fs::exists(target));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sonimox
