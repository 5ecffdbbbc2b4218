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

#include "edit/arrangement_ops.h"
#include "edit/file_loads.h"
#include "edit/instrument_ops.h"
#include "edit/layout_selection.h"
#include "edit/pattern_ops.h"
#include "edit/sample_load.h"
#include "edit/sample_ops.h"
#include "edit/song_door.h"
#include "edit/song_fields.h"
#include "edit/wave_ops.h"
#include "files/song_file.h"

namespace sonimox {
namespace {

// Everything outside the Song that an operation reads.
struct Context {
  int subsong = 0, pattern = 0, instrument = 0, wave = 0, effect = 0;
  LayoutPoint songCursor;
  int snapValue = 64, layoutScroll = 0, newPatternLength = 64, entryInstrument = 0;
  int copyFrom = 0;  // the pattern copied before a paste
  SampleSelection selection;
  int mixPercent = 50, amplifyPercent = 100, crossfadeFrames = 500;
};

// Frames made from two numbers, the same in the live session and the replay.
std::vector<int16_t> Frames(int seed, size_t count) {
  std::vector<int16_t> v(count);
  for (size_t k = 0; k < count; ++k) v[k] = int16_t(int((k + 1) * size_t(seed + 7) * 131 % 60001) - 30000);
  return v;
}

// Every Instrument's points lie inside the sample it plays: no voice reads past its end.
std::string PointsInside(const Song& song) {
  for (int i = 0; i < song.InstrumentCount(); ++i) {
    const Instrument& in = song.Instr(i);
    const int frames = PlayedFrames(song, i);
    if (in.endPoint < 0 || in.endPoint > frames || in.startPoint < 0 || in.startPoint > in.endPoint ||
        in.loopPoint < 0 || in.loopPoint > in.endPoint)
      return "instrument " + std::to_string(i) + " has points outside its sample";
  }
  return {};
}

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
    for (int i : {0, 1}) {
      song.Instr(i).sampleData = Frames(i, 2000 + 500 * size_t(i));
      song.Instr(i).endPoint = song.Instr(i).SampleFrames();
    }
    song.Instr(2).sharedSample = 1;
    song.Instr(2).endPoint = 2000;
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
    editor.sampleSelection = c.selection;
    editor.mixPercent = c.mixPercent;
    editor.amplifyPercent = c.amplifyPercent;
    editor.crossfadeFrames = c.crossfadeFrames;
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
      c.selection.selStart = pick(-1, 3000);
      c.selection.selEnd = c.selection.selStart < 0 ? -1 : c.selection.selStart + pick(0, 1500);
      c.mixPercent = pick(1, 99);
      c.amplifyPercent = pick(20, 500);
      c.crossfadeFrames = pick(20, 300);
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
        case 23: op = [](Session& x) { NewInstrument(x.door); }; break;
        case 24: op = [yes](Session& x) { DeleteInstrument(x.door, yes); }; break;
        case 25:
          op = [a](Session& x) { RenameInstrument(x.door, std::string("i").append(std::to_string(a))); };
          break;
        case 26:
          op = [a, b, d](Session& x) {
            // Noise draws from the engine's generator, which the ticking engine draws from too.
            EngineLock hold(x.engine.lock);
            x.engine.random.Seed(uint32_t(b));
            x.editor.waveClipboard = PresetWaves()[size_t(d + 3)].points;
            ApplyWaveOperation(x.door, WaveOperation(a % (int(WaveOperation::mixed) + 1)));
          };
          break;
        case 27: op = [a](Session& x) { LoadPresetWave(x.door, a % kPresetWaveCount); }; break;
        case 28:
          op = [a, b](Session& x) {
            BeginWaveStroke(x.door);
            for (int k = 0; k <= b % 20; ++k)
              SetWavePoint(x.door, (a + 7 * k) % 260, WavePointValue((b + 13 * k) % 256));
            EndWaveStroke(x.door);
          };
          break;
        case 29: op = [](Session& x) { CutSample(x.door); }; break;
        case 30:
          op = [a, b](Session& x) {
            x.editor.sampleClipboard = Frames(a, size_t(b % 200));
            PasteSample(x.door);
          };
          break;
        case 31:
          op = [a, b](Session& x) {
            x.editor.sampleClipboard = Frames(a, size_t(b * 3));
            MixInSample(x.door);
          };
          break;
        case 32: op = [](Session& x) { ZeroSample(x.door); }; break;
        case 33: op = [](Session& x) { ReverseSample(x.door); }; break;
        case 34: op = [](Session& x) { AverageSample(x.door); }; break;
        case 35: op = [](Session& x) { AmplifySample(x.door); }; break;
        case 36: op = [](Session& x) { MakeLoopPoint(x.door); }; break;
        case 37: op = [d](Session& x) { SearchLoopPoint(x.door, SearchDirection(d % 2)); }; break;
        case 38: op = [a, d](Session& x) { SetSamplePoint(x.door, SamplePoint(d % 3), a * 10); }; break;
        case 39:
          op = [b, d](Session& x) { StepSamplePoint(x.door, SamplePoint(d % 3), b % 2 ? 1 : -1); };
          break;
        case 40:
          op = [a, d](Session& x) { SetSamplePointSixteenth(x.door, SamplePoint(d % 3), a % 17); };
          break;
        case 41:
          op = [a, d](Session& x) {
            if (d % 2)
              SetLoopFlag(x.door, a % 2 == 1);
            else
              SetBidirLoopFlag(x.door, a % 2 == 1);
          };
          break;
        case 42:
          op = [a](Session& x) { ChooseSharedSample(x.door, a % (x.song.InstrumentCount() + 1)); };
          break;
        case 43:
          op = [a, b, yes](Session& x) {
            if (a % 3 == 0)
              DeleteSample(x.door, yes);
            else
              LoadSampleFrames(x.door, x.song.currentInstrument, Frames(b, size_t(b * 13)),
                               std::string("s").append(std::to_string(b)));
          };
          break;
        case 44:  // a pattern file's cells and name
          op = [a, b](Session& x) {
            std::vector<PatternCell> cells(kPatternRows);
            cells[size_t(a % kPatternRows)] = {uint8_t(b % 132), 0, uint8_t(a % 4), 0, 0};
            AddLoadedPattern(x.door, std::move(cells), std::string("file").append(std::to_string(b)));
          };
          break;
        case 45:  // an instrument file's Instrument
          op = [a](Session& x) {
            auto in = std::make_unique<Instrument>(InstrumentTemplate());
            in->waves[0][size_t(a % kWavePoints)] = int16_t(a * 99);
            AddLoadedInstrument(x.door, std::move(in));
          };
          break;
        case 46:  // a waveform file's points over the current wave
          op = [a, b](Session& x) {
            Wave wave = x.song.Instr(x.song.currentInstrument).waves[size_t(x.editor.currentWave)];
            for (int k = 0; k < a % 40; ++k) wave[size_t(k)] = int16_t(b * 50 - k);
            SetWaveFromFile(x.door, wave);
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
    ASSERT_EQ(PointsInside(live.song), "");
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
