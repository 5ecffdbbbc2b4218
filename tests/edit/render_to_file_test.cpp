// Render to Disk into a file: complete files only, the old file kept on failure or cancel.
#include "edit/render_to_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace sonimox {
namespace {

namespace fs = std::filesystem;

struct RenderFileTest : ::testing::Test {
  fs::path dir;
  Song song;
  PlaybackEngine engine{song};
  std::unique_ptr<MixerState> mixer = std::make_unique<MixerState>();

  void SetUp() override {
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
  EXPECT_EQ(fs::file_size(out), 44u + 2u * 176400u);
  EXPECT_EQ(Read(out).substr(0, 4), "RIFF");
  EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left
}

TEST_F(RenderFileTest, ProgressStartsOnceTheFileExistsAndCancellingLeavesTheOldFile) {
  const fs::path out = dir / "song.wav";
  Write(out, "old");
  std::vector<std::pair<int, int>> told;
  const auto result = RenderToWavFile(engine, *mixer, out.string(), 5, [&](int done, int total) {
    told.emplace_back(done, total);
    EXPECT_EQ(FilesInDir(), 2u);  // the temporary file is there from the first call on
    return done < 2;
  });
  EXPECT_EQ(result, RenderFileResult::cancelled);
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 10}, {1, 10}, {2, 10}}));
  EXPECT_EQ(Read(out), "old");
  EXPECT_EQ(FilesInDir(), 1u);
  EXPECT_TRUE(RenderFileMessage(result).Empty());
  EXPECT_FALSE(engine.playing);
}

TEST_F(RenderFileTest, UncreatableFileIsReportedBeforeRendering) {
  fs::create_directories(dir / "taken" / "inside");
  for (const fs::path& out : {dir / "missing" / "song.wav", dir / "taken"}) {
    int calls = 0;
    const auto result =
        RenderToWavFile(engine, *mixer, out.string(), 1, [&](int, int) { return ++calls > 0; });
    EXPECT_EQ(result, RenderFileResult::cannotCreate) << out;
    EXPECT_EQ(calls, 0) << "nothing rendered for " << out;
    EXPECT_EQ(RenderFileMessage(result).text,
              "Couldn't save sample.\nCheck if the filename or filelocation is valid");
    EXPECT_EQ(RenderFileMessage(result).caption, "Bummer");
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(RenderFileTest, FailureAtTheEndLeavesWhatWasThere) {
  // A directory put at the target while rendering: the finished file cannot be renamed over it.
  const fs::path out = dir / "taken";
  const auto result = RenderToWavFile(engine, *mixer, out.string(), 1, [&](int done, int) {
    if (done == 1) fs::create_directories(out / "inside");
    return true;
  });
  EXPECT_EQ(result, RenderFileResult::cannotCreate);
  EXPECT_TRUE(fs::is_directory(out / "inside"));
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(RenderFileTest, LengthsOutsideOneToAnHourAreRefused) {
  for (int seconds : {0, 3601}) {
    const auto result = RenderToWavFile(engine, *mixer, (dir / "x.wav").string(), seconds);
    EXPECT_EQ(result, RenderFileResult::badLength);
    EXPECT_FALSE(RenderFileMessage(result).Empty());
  }
  EXPECT_EQ(FilesInDir(), 0u);
}

TEST(RenderFileMessages, WriteFailuresHaveTheirOwnText) {
  EXPECT_EQ(RenderFileMessage(RenderFileResult::writeFailed).text,
            "Couldn't save sample.\nCheck if there's still enough diskspace left and try again");
  EXPECT_TRUE(RenderFileMessage(RenderFileResult::ok).Empty());
}

}  // namespace
}  // namespace sonimox
