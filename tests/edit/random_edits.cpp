// The random edits: every family of the editing operations.
#include "edit/random_edits.h"

#include <algorithm>
#include <string>

#include "edit/arrangement_ops.h"
#include "edit/file_loads.h"
#include "edit/instrument_ops.h"
#include "edit/pattern_ops.h"
#include "edit/sample_load.h"
#include "edit/sample_ops.h"
#include "edit/song_fields.h"
#include "edit/wave_ops.h"

namespace sonimox::test {

// Builds random edits for the undo replay and concurrency tests. MakeRandomEdit draws an
// EditContext for the Song as it stands and pairs it with an operation chosen by kind.
// ApplyContext writes that context into the editor and the Song's current selections under the
// engine lock before the operation runs. CheckEditedSong then checks the result: the Song
// invariants, each Instrument's points against its sample length, and no Subsong loop at its end.
// SeededFrames gives sample data that depends only on its two arguments, so a live run and its
// replay load identical frames.
std::vector<int16_t> SeededFrames(int seed, size_t count) {
  std::vector<int16_t> v(count);
  // Each value lands in -30000..30000, inside int16_t. Example: seed 0, k 0 gives 1 × 7 × 131 =
  // 917, minus 30000, which is -29083.
  for (size_t k = 0; k < count; ++k) v[k] = int16_t(int((k + 1) * size_t(seed + 7) * 131 % 60001) - 30000);
  return v;
}

std::string CheckEditedSong(const Song& song) {
  // The shared invariants are checked first; their message wins over the checks below.
  if (std::string broken = CheckSongInvariants(song); !broken.empty()) return broken;
  for (int i = 0; i < song.InstrumentCount(); ++i) {
    const Instrument& in = song.Instr(i);
    const int frames = PlayedFrames(song, i);
    // Requires 0 ≤ startPoint ≤ endPoint ≤ the frames the Instrument plays, and 0 ≤ loopPoint ≤
    // endPoint.
    if (in.endPoint < 0 || in.endPoint > frames || in.startPoint < 0 || in.startPoint > in.endPoint ||
        in.loopPoint < 0 || in.loopPoint > in.endPoint)
      return "instrument " + std::to_string(i) + " has points outside its sample";
  }
  for (int s = 0; s < song.SubsongCount(); ++s) {
    const Subsong& sub = song.subsongs[size_t(s)];
    // Only a Subsong with songLoop set fails, and only when both bar and row of the loop equal the
    // end.
    if (sub.songLoop && sub.loopBar == sub.endBar && sub.loopRow == sub.endRow)
      return "subsong " + std::to_string(s) + " loops at its end position";
  }
  return {};
}

void ApplyContext(SongDoor& door, const EditContext& c) {
  Song& song = door.song;
  EditorState& editor = door.editor;
  // Every selection and editor field is written under the engine lock, so the engine thread never
  // runs between two of these writes.
  EngineLock hold(door.engine.lock);
  // The context may come from a Song with more subsongs, patterns or instruments than this one, so
  // each index is capped at the last one that exists.
  song.currentSubsong = std::min(c.subsong, song.SubsongCount() - 1);
  song.currentPattern = std::min(c.pattern, song.PatternCount() - 1);
  song.currentInstrument = std::min(c.instrument, song.InstrumentCount() - 1);
  editor.currentWave = c.wave;
  editor.currentEffect = c.effect;
  editor.songCursor = c.songCursor;
  editor.snapValue = c.snapValue;
  editor.layoutScroll = c.layoutScroll;
  editor.newPatternLength = c.newPatternLength;
  // Capped at InstrumentCount, not one below it: cell instrument numbers run from 1 to the count,
  // and 0 means none.
  editor.entryInstrument = std::min(c.entryInstrument, song.InstrumentCount());
  editor.sampleSelection = c.selection;
  editor.mixPercent = c.mixPercent;
  editor.amplifyPercent = c.amplifyPercent;
  editor.crossfadeFrames = c.crossfadeFrames;
  // Called after every editor field is written, so whatever it derives comes from the new context.
  UpdateLayoutSelection(song, editor);
}

RandomEdit MakeRandomEdit(int which, const Song& song, const std::function<int(int, int)>& pick) {
  const AskYesNo yes = [](const UserMessage&) { return true; };
  EditContext c;
  const Song& s = song;
  // Every pick below is drawn whatever `which` is, and the switch draws none, so the number of
  // draws per edit does not depend on the kind.
  c.subsong = pick(0, s.SubsongCount() - 1);
  c.pattern = pick(0, s.PatternCount() - 1);
  c.instrument = pick(0, s.InstrumentCount() - 1);
  c.wave = pick(0, kWaves - 1);
  c.effect = pick(0, kEffectSlots - 1);
  // Both cursor parts may be -1, one below their lowest index.
  c.songCursor = {pick(-1, 399), pick(-1, 255)};
  // Shifting 8 by 0 to 3 gives a snap of 8, 16, 32 or 64.
  c.snapValue = 8 << pick(0, 3);
  c.layoutScroll = pick(0, 3);
  // New pattern lengths run from 8 to 64 in steps of 8.
  c.newPatternLength = 8 * pick(1, 8);
  c.entryInstrument = pick(0, s.InstrumentCount());
  c.copyFrom = pick(0, s.PatternCount() - 1);
  c.selection.selStart = pick(-1, 3000);
  // A selection start of -1 forces an end of -1; otherwise the end is 0 to 1500 frames past the
  // start.
  c.selection.selEnd = c.selection.selStart < 0 ? -1 : c.selection.selStart + pick(0, 1500);
  c.mixPercent = pick(1, 99);
  c.amplifyPercent = pick(20, 500);
  c.crossfadeFrames = pick(20, 300);
  EditOp op;
  // a and b run from 0 to 300 and d from 0 to 3; each operation captures these by value, so
  // replaying it on another door repeats the same arguments.
  const int a = pick(0, 300), b = pick(0, 300), d = pick(0, 3);
  switch (which) {
    case 0:
      op = [d](SongDoor& x) { TransposePattern(x, TransposeStep(d)); };
      break;
    case 1:
      // d % 2 picks one of the two halves: first or second.
      op = [d](SongDoor& x) { ClearEverySecondNote(x, EverySecondNote(d % 2)); };
      break;
    case 2:
      op = [](SongDoor& x) { ReplaceInstruments(x); };
      break;
    case 3:
      op = [](SongDoor& x) { ClearPattern(x); };
      break;
    case 4:
      // The clipboard lives in the editor state, so the copy happens inside the op. The source is
      // capped against the door's own pattern count, then the current pattern is set back to the
      // target and the paste runs.
      op = [c](SongDoor& x) {
        const int target = x.song.currentPattern;
        x.song.currentPattern = std::min(c.copyFrom, x.song.PatternCount() - 1);
        CopyPattern(x);
        x.song.currentPattern = target;
        PastePattern(x);
      };
      break;
    case 5:
      op = [](SongDoor& x) { NewPattern(x); };
      break;
    case 6:
      // yes answers every question, so the delete goes ahead even when the pattern is in use.
      op = [yes](SongDoor& x) { DeletePattern(x, yes); };
      break;
    case 7:
      op = [a](SongDoor& x) {
        RenamePattern(x, x.song.currentPattern, std::string("p").append(std::to_string(a)));
      };
      break;
    case 8:
      // a % PatternCount keeps the inserted entry on a pattern that exists.
      op = [a](SongDoor& x) { InsertLayoutEntry(x, a % x.song.PatternCount()); };
      break;
    case 9:
      op = [](SongDoor& x) { DeleteLayoutEntry(x); };
      break;
    case 10:
      op = [](SongDoor& x) { BreakLayoutEntry(x); };
      break;
    case 11:
      op = [](SongDoor& x) { AddSubsong(x); };
      break;
    case 12:
      op = [yes](SongDoor& x) { DeleteSubsong(x, yes); };
      break;
    case 13:
      op = [a](SongDoor& x) { RenameSubsong(x, std::string("s").append(std::to_string(a))); };
      break;
    case 14:
      // Channel counts 1 to 16.
      op = [a](SongDoor& x) { SetChannelCount(x, 1 + a % 16); };
      break;
    case 15:
      op = [d](SongDoor& x) { SetSongLoop(x, d % 2 == 1); };
      break;
    case 16:
      op = [a, b, d](SongDoor& x) {
        SetPosition(x, SongPosition(d % 3), a % 4, b % 64, PositionSource(a % 2));
      };
      break;
    case 17:
      op = [a](SongDoor& x) { SoloChannel(x, a % 16); };
      break;
    case 18:
      op = [](SongDoor& x) { UnmuteAllChannels(x); };
      break;
    case 19:
      // The value b - 100 runs from -100 to 200, so values outside a field's range are drawn too.
      op = [a, b](SongDoor& x) { SetValue(x, {SongField(a % kSongFieldCount), b % 16}, b - 100); };
      break;
    case 20:
      // Steps by +1 when b is odd, -1 when even.
      op = [a, b](SongDoor& x) { StepValue(x, {SongField(a % kSongFieldCount), b % 16}, b % 2 ? 1 : -1); };
      break;
    case 23:
      op = [](SongDoor& x) { NewInstrument(x); };
      break;
    case 24:
      op = [yes](SongDoor& x) { DeleteInstrument(x, yes); };
      break;
    case 25:
      op = [a](SongDoor& x) { RenameInstrument(x, std::string("i").append(std::to_string(a))); };
      break;
    case 26:
      op = [a, b, d](SongDoor& x) {
        // Noise draws from the engine's generator, which the ticking engine draws from too.
        EngineLock hold(x.engine.lock);
        // Seeding from b makes the noise the same in the replay.
        x.engine.random.Seed(uint32_t(b));
        // d from 0 to 3 picks preset waves 3 to 6 as the clipboard.
        x.editor.waveClipboard = PresetWaves()[size_t(d + 3)].points;
        // a % (mixed + 1) covers every WaveOperation from the first up to mixed.
        ApplyWaveOperation(x, WaveOperation(a % (int(WaveOperation::mixed) + 1)));
      };
      break;
    case 27:
      op = [a](SongDoor& x) { LoadPresetWave(x, a % kPresetWaveCount); };
      break;
    case 28:
      op = [a, b](SongDoor& x) {
        BeginWaveStroke(x);
        // Draws b % 20 + 1 points, from 1 to 20, inside one Begin/End stroke; indices run from 0
        // to 259 and values from 0 to 255.
        for (int k = 0; k <= b % 20; ++k)
          SetWavePoint(x, (a + 7 * k) % 260, WavePointValue((b + 13 * k) % 256));
        EndWaveStroke(x);
      };
      break;
    case 29:
      op = [](SongDoor& x) { CutSample(x); };
      break;
    case 30:
      op = [a, b](SongDoor& x) {
        // From 0 to 199 frames, so an empty clipboard is possible.
        x.editor.sampleClipboard = SeededFrames(a, size_t(b % 200));
        PasteSample(x);
      };
      break;
    case 31:
      op = [a, b](SongDoor& x) {
        x.editor.sampleClipboard = SeededFrames(a, size_t(b * 3));
        MixInSample(x);
      };
      break;
    case 32:
      op = [](SongDoor& x) { ZeroSample(x); };
      break;
    case 33:
      op = [](SongDoor& x) { ReverseSample(x); };
      break;
    case 34:
      op = [](SongDoor& x) { AverageSample(x); };
      break;
    case 35:
      op = [](SongDoor& x) { AmplifySample(x); };
      break;
    case 36:
      op = [](SongDoor& x) { MakeLoopPoint(x); };
      break;
    case 37:
      op = [d](SongDoor& x) { SearchLoopPoint(x, SearchDirection(d % 2)); };
      break;
    case 38:
      // Frame positions 0 to 3000 in steps of 10.
      op = [a, d](SongDoor& x) { SetSamplePoint(x, SamplePoint(d % 3), a * 10); };
      break;
    case 39:
      op = [b, d](SongDoor& x) { StepSamplePoint(x, SamplePoint(d % 3), b % 2 ? 1 : -1); };
      break;
    case 40:
      // a % 17 gives sixteenths 0 to 16.
      op = [a, d](SongDoor& x) { SetSamplePointSixteenth(x, SamplePoint(d % 3), a % 17); };
      break;
    case 41:
      op = [a, d](SongDoor& x) {
        if (d % 2)
          SetLoopFlag(x, a % 2 == 1);
        else
          SetBidirLoopFlag(x, a % 2 == 1);
      };
      break;
    case 42:
      // Choices 0 to InstrumentCount.
      op = [a](SongDoor& x) { ChooseSharedSample(x, a % (x.song.InstrumentCount() + 1)); };
      break;
    case 43:
      op = [a, b, yes](SongDoor& x) {
        // One a in three deletes the sample. Otherwise b × 13 frames are loaded, which is none
        // when b is 0.
        if (a % 3 == 0)
          DeleteSample(x, yes);
        else
          LoadSampleFrames(x, x.song.currentInstrument, SeededFrames(b, size_t(b * 13)),
                           std::string("s").append(std::to_string(b)));
      };
      break;
    case 44:  // a pattern file's cells and name
      op = [a, b](SongDoor& x) {
        // Written while the same Instruments were there: its cells name Instruments the Song has.
        // (A file may name none; the engine skips such cells, but the invariants do not allow them.)
        std::vector<PatternCell> cells(kPatternRows);
        // The note is 0 to 131; the instrument is 0 to InstrumentCount, so never a missing
        // Instrument.
        cells[size_t(a % kPatternRows)] = {uint8_t(b % 132), 0, uint8_t(a % (x.song.InstrumentCount() + 1)),
                                           0, 0};
        AddLoadedPattern(x, std::move(cells), std::string("file").append(std::to_string(b)));
      };
      break;
    case 45:  // an instrument file's Instrument
      op = [a](SongDoor& x) {
        auto in = std::make_unique<Instrument>(InstrumentTemplate());
        // Changes one point of wave 0, so loaded Instruments differ from the template.
        in->waves[0][size_t(a % kWavePoints)] = int16_t(a * 99);
        AddLoadedInstrument(x, std::move(in));
      };
      break;
    case 46:  // a waveform file's points over the current wave
      op = [a, b](SongDoor& x) {
        // Copies the current wave, then overwrites its first a % 40 points.
        Wave wave = x.song.Instr(x.song.currentInstrument).waves[size_t(x.editor.currentWave)];
        for (int k = 0; k < a % 40; ++k) wave[size_t(k)] = int16_t(b * 50 - k);
        SetWaveFromFile(x, wave);
      };
      break;
    default:  // typing a cell
      op = [a, b, d](SongDoor& x) {
        // The row is registered with the step before the cell is overwritten.
        EditStep step(x, "cell");
        const int row = a % kPatternRows;
        step.Cells(x.song.currentPattern, row, 1);
        // Fields: note b % 132, param a % 132, instrument 0 to InstrumentCount, bendSpeed -1 to 2,
        // command d % 3. Kinds 21 and 22 have no case and land here as well.
        x.song.Cell(x.song.currentPattern, row) = {uint8_t(b % 132), uint8_t(a % 132),
                                                   uint8_t(b % (x.song.InstrumentCount() + 1)), int8_t(d - 1),
                                                   uint8_t(d % 3)};
      };
      break;
  }
  // The op reads editor state it does not set, so ApplyContext with this context must run on the
  // door first.
  return {c, std::move(op)};
}

}  // namespace sonimox::test
