// A long random sequence of operations with undo and redo mixed in, while a timer thread keeps the
// engine ticking: the invariants hold after every step, and the Song ends equal to a fresh Song on
// which only the surviving operations were replayed.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "edit/random_edits.h"
#include "edit/session.h"
#include "edit/song_door.h"
#include "files/song_file.h"

namespace sonimox {
namespace {

// A session holding three Instruments, two with samples of their own and one sharing the first's.
struct SampleSession : Session {
  SampleSession() {
    NewSong(engine);
    InstallDefaultArpeggioTables(song);
    for (int i = 0; i < 3; ++i) song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
    for (int i : {0, 1}) {
      song.Instr(i).sampleData = test::SeededFrames(i, 2000 + 500 * size_t(i));
      song.Instr(i).endPoint = song.Instr(i).SampleFrames();
    }
    song.Instr(2).sharedSample = 1;
    song.Instr(2).endPoint = 2000;
  }
  void Apply(const test::EditContext& c) { test::ApplyContext(door, c); }
};

using Recorded = test::RandomEdit;

TEST(UndoSequence, RandomEditsUndoAndRedoKeepTheSongValidAndEqualToReplayingWhatSurvives) {
  SampleSession live;
  std::mt19937 rng(20261214);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  std::atomic<bool> stop{false};
  std::thread timer([&] {
    while (!stop) {
      // try_lock rather than the timer's try_lock_for: ThreadSanitizer does not see timed locks.
      EngineLock hold(live.engine.lock, std::try_to_lock);
      if (hold.owns_lock())
        for (int t = 0; t < 8; ++t) EngineTick(live.engine);
      std::this_thread::yield();
    }
  });
  {
    EngineLock hold(live.engine.lock);
    StartSongPlay(live.engine, 0);
  }

  // Steps that survive (each a group of operations one undo step holds), and the undone ones.
  std::vector<std::vector<Recorded>> done, undone;
  for (int n = 0; n < 3000; ++n) {
    SCOPED_TRACE(testing::Message() << "operation " << n);
    const int which = pick(0, 52);
    if (which >= 47) {
      const bool undo = which < 51;
      const UndoReport r = undo ? Undo(live.door) : Redo(live.door);
      auto& from = undo ? done : undone;
      auto& to = undo ? undone : done;
      ASSERT_EQ(r.label.empty(), from.empty());
      if (!r.label.empty()) {
        to.push_back(std::move(from.back()));
        from.pop_back();
      }
    } else {
      test::RandomEdit edit = test::MakeRandomEdit(which, live.song, pick);
      const test::EditContext& c = edit.context;
      const test::EditOp& op = edit.op;
      live.Apply(c);
      const uint64_t changes = live.door.changeCount;
      const size_t steps = live.door.history.UndoCount();
      op(live.door);
      if (live.door.changeCount != changes) {
        if (live.door.history.UndoCount() > steps || done.empty())
          done.push_back({});
        undone.clear();
        done.back().push_back({c, op});
      }
    }
    EngineLock hold(live.engine.lock);
    ASSERT_EQ(test::CheckEditedSong(live.song), "");
  }
  stop = true;
  timer.join();
  EXPECT_GT(done.size(), 100u);

  SampleSession replay;
  for (const auto& step : done)
    for (const Recorded& r : step) {
      replay.Apply(r.context);
      r.op(replay.door);
    }
  EXPECT_EQ(SongFileImage(replay.song), SongFileImage(live.song));
}

}  // namespace
}  // namespace sonimox
