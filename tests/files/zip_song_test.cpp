// Zipped songs: archives from the zip tool and Python read, names stay inside the temporary
// directory, the codes of the archive branch, and nothing is left behind.
#include "files/zip_song.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "files/file_test_support.h"

namespace sonimox {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::WriteBytes;
namespace fs = std::filesystem;

std::string ZipFixture(const std::string& name) { return Fixture("zip/" + name); }

// Reads with the temporary directories made inside `parent`, then checks that none is left
// and the working directory is the one from before.
SongLoadResult ReadZipped(Song& song, const std::string& path, const test::ScratchDir& parent,
                          uint64_t bound = uint64_t(1) << 30) {
  const fs::path cwd = fs::current_path();
  SongLoadOptions options;
  options.tempParent = parent.Path().string();
  options.maxUnpackedBytes = bound;
  const SongLoadResult result = ReadSongFile(path, song, options);
  EXPECT_EQ(parent.EntryCount(), 0u) << "temporary directory left behind for " << path;
  EXPECT_EQ(fs::current_path(), cwd);
  return result;
}

bool IsTheZippedSong(const Song& s) { return FixedString(s.subsongs[0].name) == "Zipped" && s.subsongs[0].bpm == 133; }

// What a failed read leaves: the target as it was.
Song Untouched() {
  Song s;
  NewSong(s);
  SetFixedString(s.subsongs[0].name, "Before");
  return s;
}
bool IsUntouched(const Song& s) {
  return s.SubsongCount() == 1 && FixedString(s.subsongs[0].name) == "Before";
}

TEST(ZipSong, ArchiveNamesAreRecognisedByTheirEnding) {
  EXPECT_TRUE(IsZipPath("song.zip"));
  EXPECT_TRUE(IsZipPath("SONG.ZIP"));
  EXPECT_TRUE(IsZipPath("a.Zip"));
  EXPECT_TRUE(IsZipPath("/x/y/.zip"));
  EXPECT_FALSE(IsZipPath("song.zi"));
  EXPECT_FALSE(IsZipPath("song.zip.sms"));
  EXPECT_FALSE(IsZipPath("zip"));
  EXPECT_FALSE(IsZipPath("song.zipx"));
}

TEST(ZipSong, ArchivesFromTheZipToolAndPythonLoad) {
  for (const char* name : {"tool_deflated_in_folder.zip", "tool_stored.zip", "python_stored.zip",
                           "python_deflated.zip", "same_name.zip", "two_songs.zip"}) {
    test::ScratchDir temp;
    Song song;
    const SongLoadResult r = ReadZipped(song, ZipFixture(name), temp);
    EXPECT_EQ(r.code, kSongLoaded) << name;
    EXPECT_TRUE(IsTheZippedSong(song)) << name;
  }
}

TEST(ZipSong, AnyCaseOfTheEndingIsAnArchiveAndSongZipSmsIsASong) {
  test::ScratchDir dir, temp;
  fs::copy_file(ZipFixture("python_deflated.zip"), dir / "SONG.ZIP");
  fs::copy_file(Fixture("songs/zipped.sms"), dir / "song.zip.sms");
  fs::copy_file(Fixture("songs/zipped.sms"), dir / "song.zi");
  for (const char* name : {"SONG.ZIP", "song.zip.sms", "song.zi"}) {
    Song song;
    EXPECT_EQ(ReadZipped(song, dir / name, temp).code, kSongLoaded) << name;
    EXPECT_TRUE(IsTheZippedSong(song)) << name;
  }
  // A song file given an archive's name goes the archive way and is refused there.
  fs::copy_file(Fixture("songs/zipped.sms"), dir / "song.Zip");
  Song song = Untouched();
  EXPECT_EQ(ReadZipped(song, dir / "song.Zip", temp).code, kZipCannotUnzip);
  EXPECT_TRUE(IsUntouched(song));
}

TEST(ZipSong, MemberNamesCannotLeaveTheTemporaryDirectory) {
  test::ScratchDir parent;
  const fs::path nested = parent.Path() / "a" / "b";
  fs::create_directories(nested);
  Song song;
  SongLoadOptions options;
  options.tempParent = nested.string();
  // "..\\..\\escape.sms" is the only song: it loads, under its last name element.
  ASSERT_EQ(ReadSongFile(ZipFixture("escaping_names.zip"), song, options).code, kSongLoaded);
  EXPECT_TRUE(IsTheZippedSong(song));
  EXPECT_TRUE(fs::is_empty(nested));
  EXPECT_FALSE(fs::exists(parent.Path() / "sonimox-zip-escape.txt"));
  EXPECT_FALSE(fs::exists(parent.Path() / "a" / "sonimox-zip-escape.txt"));
  EXPECT_FALSE(fs::exists("/sonimox-zip-escape-abs.txt"));
}

TEST(ZipSong, FailuresGiveTheArchiveCodesAndLeaveTheTargetAlone) {
  test::ScratchDir dir, temp;
  WriteBytes(dir / "empty.zip", {});
  WriteBytes(dir / "text.zip", {'h', 'e', 'l', 'l', 'o'});
  struct Case {
    std::string path;
    int code;
  };
  const std::vector<Case> cases = {
      {ZipFixture("no_song.zip"), kZipNoSong},
      {ZipFixture("corrupt_song.zip"), kSongCorrupt},
      {dir / "missing.zip", kZipCannotUnzip},
      {dir / "empty.zip", kZipCannotUnzip},
      {dir / "text.zip", kZipCannotUnzip},
  };
  for (const Case& c : cases) {
    Song song = Untouched();
    EXPECT_EQ(ReadZipped(song, c.path, temp).code, c.code) << c.path;
    EXPECT_TRUE(IsUntouched(song)) << c.path;
  }
}

TEST(ZipSong, NoTemporaryDirectoryGivesCode5) {
  test::ScratchDir dir;
  Song song = Untouched();
  SongLoadOptions options;
  options.tempParent = dir / "not/there";
  const fs::path cwd = fs::current_path();
  EXPECT_EQ(ReadSongFile(ZipFixture("python_deflated.zip"), song, options).code, kZipNoTempDir);
  EXPECT_EQ(fs::current_path(), cwd);
  EXPECT_TRUE(IsUntouched(song));
}

TEST(ZipSong, ArchivesThatUnpackBeyondTheBoundAreRefused) {
  test::ScratchDir dir, temp;
  Song song = Untouched();
  // Declared sizes beyond the bound are refused before anything is unpacked.
  EXPECT_EQ(ReadZipped(song, ZipFixture("python_deflated.zip"), temp, 20000).code, kZipCannotUnzip);
  // A member that declares a small size but gives more is stopped at the bound: patch the
  // declared sizes of a stored member down (local header at 22, central directory entry at 24).
  std::vector<uint8_t> zip = ReadBytes(ZipFixture("python_stored.zip"));
  const size_t central = zip.size() - 22 - 46 - 10;  // one member named "zipped.sms"
  ASSERT_EQ(zip[central], 'P');
  ASSERT_EQ(zip[central + 1], 'K');
  test::PutLE32(zip, 22, 100);
  test::PutLE32(zip, central + 24, 100);
  WriteBytes(dir / "liar.zip", zip);
  EXPECT_NE(ReadZipped(song, dir / "liar.zip", temp, 20000).code, kSongLoaded);
  // A declared size of 4 GiB is refused with the default bound of 1 GiB.
  zip = ReadBytes(ZipFixture("python_stored.zip"));
  test::PutLE32(zip, central + 24, 0xFFFFFFF0);
  WriteBytes(dir / "huge.zip", zip);
  EXPECT_EQ(ReadZipped(song, dir / "huge.zip", temp).code, kZipCannotUnzip);
  EXPECT_TRUE(IsUntouched(song));
}

TEST(ZipSong, TruncatedAndFlippedArchivesNeverLeaveAnythingBehind) {
  test::ScratchDir dir, temp;
  const std::vector<uint8_t> zip = ReadBytes(ZipFixture("tool_deflated_in_folder.zip"));
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> bad = zip;
    if (round < 20) {
      bad.resize(bad.size() * size_t(round) / 20);
    } else {
      for (int flips = 1 + round % 4; flips > 0; --flips) bad[rng() % bad.size()] ^= uint8_t(1u << (rng() % 8));
    }
    WriteBytes(dir / "bad.zip", bad);
    Song song = Untouched();
    const int code = ReadZipped(song, dir / "bad.zip", temp).code;
    EXPECT_TRUE(code == kSongLoaded || code == kSongCorrupt || code == kSongNotValid || code == kZipCannotUnzip ||
                code == kZipNoSong)
        << code;
    if (code == kSongLoaded)
      test::ExpectConsistent(song);
    else
      EXPECT_TRUE(IsUntouched(song));
  }
}

}  // namespace
}  // namespace sonimox
