// Autosave files: a run's file is another run's to recover only once the run that wrote it has
// ended, however it ended; recovered files are taken over or deleted with their lock files.
#include "files/autosave_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "files/file_test_support.h"

namespace sonimox {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

Song SongWithName(const char* name) {
  Song s;
  NewSong(s);
  SetFixedString(s.subsongs[0].name, name);
  return s;
}

TEST(AutosaveFiles, AnAutosaveIsOfferedOnlyOnceTheRunThatWroteItHasEnded) {
  test::ScratchDir dir;
  const std::string folder = dir / "state/Korvell/Sonimox";
  AutosaveFiles later(folder);
  std::string written;
  {
    AutosaveFiles running(folder);
    ASSERT_TRUE(running.Open());
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);  // the user's own
    ASSERT_EQ(running.Write(SongWithName("first")), kSongSaved);
    written = running.Path();
    ASSERT_TRUE(later.Open());
    EXPECT_TRUE(later.Orphans().empty());    // its run still lives
    EXPECT_TRUE(running.Orphans().empty());  // and a run never offers its own
  }                                          // the run ends without removing its autosave, as after a signal
  const std::vector<FoundAutosave> found = later.Orphans();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, written);
  EXPECT_NEAR(double(found[0].savedAt), double(::time(nullptr)), 60);
}

TEST(AutosaveFiles, AKilledRunLeavesItsAutosaveForTheNextStart) {
  test::ScratchDir dir;
  const std::string folder = dir / "state";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AutosaveFiles store(folder);
    const bool ok = store.Open() && store.Write(SongWithName("killed")) == kSongSaved;
    ::_exit(ok ? 0 : 1);  // no destructor runs: the lock file stays, but nobody holds it
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(Names(folder).size(), 2u);  // its autosave and its lock file

  AutosaveFiles next(folder);
  ASSERT_TRUE(next.Open());
  const std::vector<FoundAutosave> found = next.Orphans();
  ASSERT_EQ(found.size(), 1u);
  Song read;
  ASSERT_EQ(ReadSongFile(found[0].path, read).code, kSongLoaded);
  EXPECT_EQ(FixedString(read.subsongs[0].name), "killed");

  // Taken over: it becomes this run's autosave, with the time it was made, and the old run's lock
  // file goes.
  const auto savedAt = fs::last_write_time(found[0].path);
  ASSERT_TRUE(next.Adopt(found[0]));
  EXPECT_TRUE(next.Exists());
  EXPECT_EQ(fs::last_write_time(next.Path()), savedAt);
  EXPECT_TRUE(next.Orphans().empty());
  EXPECT_EQ(Names(folder).size(), 2u);  // this run's autosave and lock file
}

TEST(AutosaveFiles, OrphansComeNewestFirstAndADiscardedOneGoesWithItsLockFile) {
  test::ScratchDir dir;
  const std::string folder = dir / "state";
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    AutosaveFiles run(folder);
    ASSERT_TRUE(run.Open());
    ASSERT_EQ(run.Write(SongWithName("run")), kSongSaved);
    paths.push_back(run.Path());
    // Made a minute apart, the middle one newest.
    fs::last_write_time(run.Path(),
                        fs::file_time_type::clock::now() - std::chrono::minutes(i == 1 ? 0 : 5 + i));
  }
  AutosaveFiles now(folder);
  ASSERT_TRUE(now.Open());
  const std::vector<FoundAutosave> found = now.Orphans();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].path, paths[1]);
  EXPECT_EQ(found[1].path, paths[0]);
  EXPECT_EQ(found[2].path, paths[2]);
  for (const FoundAutosave& f : found) now.Discard(f);
  // Only this run's lock file is left: the others' went with their autosaves, or when they ended.
  EXPECT_EQ(Names(folder).size(), 1u);
  EXPECT_TRUE(now.Orphans().empty());
}

TEST(AutosaveFiles, RemovesLockFilesOfEndedRunsAndGivesUpOnAFolderItCannotMake) {
  test::ScratchDir dir;
  const std::string folder = dir / "state";
  fs::create_directories(folder);
  test::WriteBytes(folder + "/autosave-1-2-3.lock", {});  // an ended run that left no autosave
  test::WriteBytes(folder + "/notes.txt", {'n'});         // not ours
  AutosaveFiles store(folder);
  ASSERT_TRUE(store.Open());
  EXPECT_EQ(Names(folder),
            (std::vector<std::string>{fs::path(store.Path()).stem().string() + ".lock", "notes.txt"}));
  store.Remove();  // nothing written: harmless

  test::WriteBytes(dir / "file", {'x'});
  AutosaveFiles blocked(dir / "file/state");
  EXPECT_FALSE(blocked.Open());
  EXPECT_EQ(blocked.Error(), ENOTDIR);
  WriteFailure failure;
  EXPECT_EQ(blocked.Write(SongWithName("x"), &failure), kSongCannotCreate);
  EXPECT_EQ(failure.path, blocked.Path());
}

}  // namespace
}  // namespace sonimox
