// Autosave: written while the Song has unsaved changes the file does not hold yet, never again for
// the same Song, gone when nothing is unsaved; a copy taken under the lock, written outside it.
#include "edit/autosave_writer.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "edit/edit_fixture.h"
#include "edit/replace_song.h"
#include "edit/song_fields.h"
#include "files/file_test_support.h"
#include "files/song_file.h"

namespace sonimox {
namespace {

struct AutosaveFixture : EditFixture {
  test::ScratchDir dir;
  AutosaveFiles store{dir / "state"};
  AutosaveWriter saver{door, store};
  AutosaveFixture() { EXPECT_TRUE(store.Open()); }
  std::vector<uint8_t> FileBytes() const { return test::ReadBytes(store.Path()); }
};

TEST(AutosaveWriter, WritesUnsavedChangesOnceAndRemovesTheFileWhenNothingIsUnsaved) {
  AutosaveFixture f;
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::none);  // a new Song: nothing unsaved
  EXPECT_FALSE(f.store.Exists());

  SetValue(f.door, {SongField::bpm}, 140);
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::written);
  EXPECT_EQ(f.FileBytes(), SongFileImage(f.song));
  const auto written = std::filesystem::last_write_time(f.store.Path());
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::none);  // the file holds the Song already
  EXPECT_EQ(std::filesystem::last_write_time(f.store.Path()), written);

  // An undo is a change too: the file follows the Song back.
  Undo(f.door);
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::written);
  EXPECT_EQ(f.FileBytes(), SongFileImage(f.song));

  // Saved: nothing is unsaved, the autosave goes.
  f.door.changeCount = 0;
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::removed);
  EXPECT_FALSE(f.store.Exists());
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::none);
}

TEST(AutosaveWriter, AChangeAfterASaveIsWrittenEvenWhenTheCountComesBackToWhereItWas) {
  AutosaveFixture f;
  SetValue(f.door, {SongField::bpm}, 140);
  ASSERT_EQ(f.saver.Update().action, AutosaveAction::written);
  // Saved and changed again between two periods: one change since the save, as before, but
  // another Song.
  f.door.changeCount = 0;
  SetValue(f.door, {SongField::bpm}, 150);
  ASSERT_EQ(f.door.changeCount, 1u);
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::written);
  EXPECT_EQ(f.FileBytes(), SongFileImage(f.song));

  // A loaded Song has nothing unsaved: the autosave of the one before goes.
  Song loaded;
  NewSong(loaded);
  ReplaceSong(f.door, std::move(loaded), {.restartSound = false});
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::removed);
  // A restored autosave marked as written is not written again.
  f.door.changeCount = 1;
  f.saver.MarkWritten();
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::none);
}

TEST(AutosaveWriter, AFailedWriteSaysWhereAndWhyAndKeepsThePreviousAutosave) {
  AutosaveFixture f;
  SetValue(f.door, {SongField::bpm}, 140);
  ASSERT_EQ(f.saver.Update().action, AutosaveAction::written);
  const std::vector<uint8_t> before = f.FileBytes();
  // A directory where the file's temporary twin would go cannot be replaced: a stand-in for a
  // folder that became unusable.
  std::filesystem::remove(f.store.Path());
  std::filesystem::create_directories(f.store.Path() + "/blocked");
  SetValue(f.door, {SongField::bpm}, 150);
  const AutosaveOutcome failed = f.saver.Update();
  EXPECT_EQ(failed.action, AutosaveAction::failed);
  EXPECT_EQ(failed.failure.path, f.store.Path());
  EXPECT_EQ(failed.failure.error, EISDIR);
  std::filesystem::remove_all(f.store.Path());
  test::WriteBytes(f.store.Path(), before);
  EXPECT_EQ(f.saver.Update().action, AutosaveAction::written);  // tried again next period
}

TEST(AutosaveWriter, HoldsTheEngineLockForTheCopyOnly) {
  AutosaveFixture f;
  // A Song whose file takes a while to write.
  f.Instruments(4);
  for (int i = 0; i < 4; ++i) f.GiveSample(i, 2'000'000);
  SetValue(f.door, {SongField::bpm}, 140);
  // Another thread counts how often it gets the lock while the autosave runs.
  std::atomic<bool> running{true};
  std::atomic<int> got{0};
  std::thread other([&] {
    while (running) {
      if (f.engine.lock.try_lock()) {
        ++got;
        f.engine.lock.unlock();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const int before = got.load();
  ASSERT_EQ(f.saver.Update().action, AutosaveAction::written);
  const auto took = std::chrono::steady_clock::now() - start;
  const int during = got.load() - before;
  running = false;
  other.join();
  // 16 MB copied under the lock, written to disk and flushed outside it: the other thread got the
  // lock during the write.
  EXPECT_GE(during, 5) << "the autosave took " << std::chrono::duration<double>(took).count() << " s";
  Song read;
  ASSERT_EQ(ReadSongFile(f.store.Path(), read).code, kSongLoaded);
  EXPECT_EQ(SongFileImage(read), SongFileImage(f.song));
}

TEST(UnsavedChanges, AreNamedByTheStepAnUndoWouldTakeBack) {
  EditFixture f;
  EXPECT_EQ(UnsavedChangesText(f.door), "");
  SetValue(f.door, {SongField::bpm}, 140);
  EXPECT_EQ(UnsavedChangesText(f.door), "The song has changes that are not saved (the last: \"" +
                                            std::string(InfoOf(SongField::bpm).label) + "\").");
  Undo(f.door);  // back to the Song as loaded, but the history cannot tell: still unsaved
  EXPECT_EQ(UnsavedChangesText(f.door), "The song has changes that are not saved.");
}

}  // namespace
}  // namespace sonimox
