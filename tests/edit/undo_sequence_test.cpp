// A long random sequence of operations with undo and redo mixed in, while a timer thread keeps the
// engine ticking: the invariants hold after every step, and the Song ends equal to a fresh Song on
// which only the surviving operations were replayed.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "edit/arrangement_ops.h"
#include "edit/layout_selection.h"
#include "edit/pattern_ops.h"
#include "edit/song_door.h"
#include "edit/song_fields.h"
#include "files/song_file.h"

namespace sonimox {
namespace {

// Everything outside the Song that an operation reads.
struct Context {
  int subsong = 0, pattern = 0, instrument = 0, wave = 0, effect = 0;
  LayoutPoint songCursor;
  int snapValue = 64, layoutScroll = 0, newPatternLength = 64, entryInstrument = 0;
  int copyFrom = 0;  // the pattern copied before a paste
};

struct Session {
  Song song;
  PlaybackEngine engine{song};
  EditorState editor;
  EngineOnlySoundOutput sound;
  SongDoor door{engine, editor, sound};

  Session() {
    NewSong(engine);
    InstallDefaultArpeggioTables(song);
    for (int i = 0; i < 3; ++i) song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  }
  void Apply(const Context& c) {
    EngineLock hold(engine.lock);
    song.currentSubsong = std::min(c.subsong, song.SubsongCount() - 1);
    song.currentPattern = std::min(c.pattern, song.PatternCount() - 1);
    song.currentInstrument = std::min(c.instrument, song.InstrumentCount() - 1);
    editor.currentWave = c.wave;
    editor.currentEffect = c.effect;
    editor.songCursor = c.songCursor;
    editor.snapValue = c.snapValue;
    editor.layoutScroll = c.layoutScroll;
    editor.newPatternLength = c.newPatternLength;
    editor.entryInstrument = std::min(c.entryInstrument, song.InstrumentCount());
    UpdateLayoutSelection(song, editor);
  }
};

using Op = std::function<void(Session&)>;
struct Recorded {
  Context context;
  Op op;
};

TEST(UndoSequence, RandomEditsUndoAndRedoKeepTheSongValidAndEqualToReplayingWhatSurvives) {
  Session live;
  std::mt19937 rng(20261214);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const AskYesNo yes = [](const UserMessage&) { return true; };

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
    const int which = pick(0, 25);
    if (which >= 23) {
      const bool undo = which != 25;
      const UndoReport r = undo ? Undo(live.door) : Redo(live.door);
      auto& from = undo ? done : undone;
      auto& to = undo ? undone : done;
      ASSERT_EQ(r.label.empty(), from.empty());
      if (!r.label.empty()) {
        to.push_back(std::move(from.back()));
        from.pop_back();
      }
    } else {
      Context c;
      const Song& s = live.song;
      c.subsong = pick(0, s.SubsongCount() - 1);
      c.pattern = pick(0, s.PatternCount() - 1);
      c.instrument = pick(0, s.InstrumentCount() - 1);
      c.wave = pick(0, kWaves - 1);
      c.effect = pick(0, kEffectSlots - 1);
      c.songCursor = {pick(-1, 399), pick(-1, 255)};
      c.snapValue = 8 << pick(0, 3);
      c.layoutScroll = pick(0, 3);
      c.newPatternLength = 8 * pick(1, 8);
      c.entryInstrument = pick(0, s.InstrumentCount());
      c.copyFrom = pick(0, s.PatternCount() - 1);
      Op op;
      const int a = pick(0, 300), b = pick(0, 300), d = pick(0, 3);
      switch (which) {
        case 0: op = [d](Session& x) { TransposePattern(x.door, TransposeStep(d)); }; break;
        case 1: op = [d](Session& x) { ClearEverySecondNote(x.door, EverySecondNote(d % 2)); }; break;
        case 2: op = [](Session& x) { ReplaceInstruments(x.door); }; break;
        case 3: op = [](Session& x) { ClearPattern(x.door); }; break;
        case 4:
          op = [c](Session& x) {
            const int target = x.song.currentPattern;
            x.song.currentPattern = std::min(c.copyFrom, x.song.PatternCount() - 1);
            CopyPattern(x.door);
            x.song.currentPattern = target;
            PastePattern(x.door);
          };
          break;
        case 5: op = [](Session& x) { NewPattern(x.door); }; break;
        case 6: op = [yes](Session& x) { DeletePattern(x.door, yes); }; break;
        case 7: op = [a](Session& x) { RenamePattern(x.door, x.song.currentPattern, std::string("p").append(std::to_string(a))); }; break;
        case 8: op = [a](Session& x) { InsertLayoutEntry(x.door, a % x.song.PatternCount()); }; break;
        case 9: op = [](Session& x) { DeleteLayoutEntry(x.door); }; break;
        case 10: op = [](Session& x) { BreakLayoutEntry(x.door); }; break;
        case 11: op = [](Session& x) { AddSubsong(x.door); }; break;
        case 12: op = [yes](Session& x) { DeleteSubsong(x.door, yes); }; break;
        case 13: op = [a](Session& x) { RenameSubsong(x.door, std::string("s").append(std::to_string(a))); }; break;
        case 14: op = [a](Session& x) { SetChannelCount(x.door, 1 + a % 16); }; break;
        case 15: op = [d](Session& x) { SetSongLoop(x.door, d % 2 == 1); }; break;
        case 16:
          op = [a, b, d](Session& x) {
            SetPosition(x.door, SongPosition(d % 3), a % 4, b % 64, PositionSource(a % 2));
          };
          break;
        case 17: op = [a](Session& x) { SoloChannel(x.door, a % 16); }; break;
        case 18: op = [](Session& x) { UnmuteAllChannels(x.door); }; break;
        case 19:
          op = [a, b](Session& x) { SetValue(x.door, {SongField(a % kSongFieldCount), b % 16}, b - 100); };
          break;
        case 20:
          op = [a, b](Session& x) {
            StepValue(x.door, {SongField(a % kSongFieldCount), b % 16}, b % 2 ? 1 : -1);
          };
          break;
        default:  // typing a cell
          op = [a, b, d](Session& x) {
            EditStep step(x.door, "cell");
            const int row = a % kPatternRows;
            step.Cells(x.song.currentPattern, row, 1);
            x.song.Cell(x.song.currentPattern, row) = {uint8_t(b % 132), uint8_t(a % 132),
                                                       uint8_t(b % (x.song.InstrumentCount() + 1)), int8_t(d - 1),
                                                       uint8_t(d % 3)};
          };
          break;
      }
      live.Apply(c);
      const uint64_t changes = live.door.changeCount;
      const size_t steps = live.door.history.UndoCount();
      op(live);
      if (live.door.changeCount != changes) {
        if (live.door.history.UndoCount() > steps || done.empty())
          done.push_back({});
        undone.clear();
        done.back().push_back({c, op});
      }
    }
    EngineLock hold(live.engine.lock);
    ASSERT_EQ(CheckSongInvariants(live.song), "");
    for (const Subsong& sub : live.song.subsongs)
      ASSERT_FALSE(sub.songLoop && sub.loopBar == sub.endBar && sub.loopRow == sub.endRow);
  }
  stop = true;
  timer.join();
  EXPECT_GT(done.size(), 100u);

  Session replay;
  for (const auto& step : done)
    for (const Recorded& r : step) {
      replay.Apply(r.context);
      r.op(replay);
    }
  EXPECT_EQ(SongFileImage(replay.song), SongFileImage(live.song));
}

}  // namespace
}  // namespace sonimox
