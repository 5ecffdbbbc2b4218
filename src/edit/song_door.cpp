// The door's steps, and undo and redo with what the engine derives from the restored bytes.
#include "edit/song_door.h"

#include <algorithm>

#include "edit/cell_entry.h"
#include "edit/wave_ops.h"

namespace sonimox {

namespace {

// Puts the view back, each index limited to what the Song holds.
void ApplyView(SongDoor& door, const EditView& view) {
  // Each index is limited because the restored view may name an element the restored bytes no
  // longer hold: pattern 7 in a Song now holding 5 patterns becomes 4, an empty list gives 0.
  Song& song = door.song;
  song.currentSubsong = std::clamp(view.subsong, 0, std::max(0, song.SubsongCount() - 1));
  song.currentPattern = std::clamp(view.pattern, 0, std::max(0, song.PatternCount() - 1));
  song.currentInstrument = std::clamp(view.instrument, 0, std::max(0, song.InstrumentCount() - 1));
  door.editor.currentWave = std::clamp(view.wave, 0, kWaves - 1);
  door.editor.currentEffect = std::clamp(view.effect, 0, kEffectSlots - 1);
}

// What the engine derives from the current Subsong, noted before a restore.
struct Derived {
  // -1 with bpm 0, as Of returns when the current Subsong is outside the list, marks that no
  // Subsong is current.
  int subsong = -1;
  int32_t bpm = 0;
  static Derived Of(const Song& song) {
    if (song.currentSubsong < 0 || song.currentSubsong >= song.SubsongCount()) return {};
    return {song.currentSubsong, song.CurrentSubsong().bpm};
  }
};

// After the bytes of a step were restored: voices that may point at a buffer that came or went are
// reset, a restored wave is published as its edit published it, playback of another Subsong stops,
// a restored tempo sets the tick length again, a restored channel count restarts the sound output.
void Settle(SongDoor& door, unsigned effects, const Derived& before, UndoReport& report) {
  PlaybackEngine& engine = door.engine;
  Song& song = door.song;
  if (effects & kResetChannels) ResetChannels(engine);
  if (effects & kPublishWave) PublishWave(engine, door.editor);
  const Derived now = Derived::Of(song);
  // A change of current Subsong, including to or from none, stops playback without applying the
  // tempo; only a Subsong that stays has a different bpm applied.
  if (now.subsong != before.subsong) {
    StopSong(engine);
    report.stopped = true;
  } else if (now.bpm != before.bpm) {
    ApplyTempo(engine, now.bpm);
  }
  // The sound output restarts only for a current Subsong outside MIDI module mode whose channel
  // count differs from the engine's; its result goes back in the report.
  if (now.subsong >= 0 && !engine.midiModuleMode) {
    const int channels = song.CurrentSubsong().channelCount;
    if (channels != engine.channelsInUse) report.soundResult = RestartSound(door.sound, engine, channels, true);
  }
}

// kUndo picks the list a step comes from, the order its changes run in, the view applied and the
// list it is pushed onto.
template <bool kUndo>
UndoReport Restore(SongDoor& door) {
  UndoReport report;
  EngineLock hold(door.engine.lock);
  // An undo during a stroke or a recording pass undoes the stroke or the pass.
  if (door.editor.waveStroke.open) EndWaveStroke(door);
  if (door.editor.recordingPass.open) EndRecordingPass(door);
  UndoHistory& history = door.history;
  if (kUndo ? !history.CanUndo() : !history.CanRedo()) return report;
  UndoStep step = kUndo ? history.TakeUndo() : history.TakeRedo();
  // Noted before any change is restored, so Settle can compare the Subsong and tempo on both
  // sides.
  const Derived before = Derived::Of(door.song);
  if (kUndo) {
    // Undo runs the changes last to first, so each meets the Song as it left it: an Instrument
    // inserted and then edited has its edit undone before it is removed.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) (*it)->Undo(door.song);
  } else {
    for (auto& change : step.changes) change->Redo(door.song);
  }
  ApplyView(door, kUndo ? step.before : step.after);
  Settle(door, step.Effects(), before, report);
  report.label = step.label;
  report.changed = true;
  // Undo and redo raise changeCount too, so the Song counts as unsaved even when an undo brings
  // back the bytes last saved.
  ++door.changeCount;
  ++door.changeSerial;
  if (kUndo)
    history.PushUndone(std::move(step));
  else
    history.PushRedone(std::move(step));
  return report;
}

}  // namespace

// Example: 1000 frames with count_ 50 at position_ 100 and 20 frames held; the 50 are copied out
// and the 20 put in their place (970 frames), then 50 are held and count_ is 20.
void SampleSpliceChange::Swap(Song& song) {
  std::vector<int16_t>& frames = song.Instr(instrument_).sampleData;
  const size_t held = other_.size();
  // ReplaceSample records position 0 and the new size, so its undo and redo swap whole vectors
  // here.
  if (position_ == 0 && count_ == frames.size()) {
    std::swap(frames, other_);  // the whole sample: no copy
  } else {
    const auto first = frames.begin() + ptrdiff_t(position_);
    std::vector<int16_t> current(first, first + ptrdiff_t(count_));
    frames.erase(first, first + ptrdiff_t(count_));
    frames.insert(frames.begin() + ptrdiff_t(position_), other_.begin(), other_.end());
    other_ = std::move(current);
  }
  count_ = held;  // the frames now in the Song at position_ are the ones that were held
}

SongDoor::SongDoor(PlaybackEngine& e, EditorState& ed, SoundOutput& s)
    : engine(e), song(e.song), editor(ed), sound(s) {}

EditView SongDoor::CurrentView() const {
  return {song.currentSubsong, song.currentPattern, song.currentInstrument, editor.currentWave,
          editor.currentEffect};
}

UndoReport Undo(SongDoor& door) { return Restore<true>(door); }

UndoPlan PlanUndo(const SongDoor& door, size_t bytes, const AskYesNo& ask) {
  // What a step costs besides its frames: the step itself, its label, a few changes.
  constexpr size_t kStepOverhead = 4096;
  // The first test keeps the subtraction from wrapping below zero; example: a 64 MB budget
  // (67108864) and 67106000 bytes leave 2864, under 4096, so the user is asked.
  if (bytes <= door.history.Budget() && door.history.Budget() - bytes >= kStepOverhead)
    return UndoPlan::record;
  if (ask && ask(BeyondUndoQuestion(door.history.Budget()))) return UndoPlan::withoutUndo;
  return UndoPlan::cancel;
}

UserMessage BeyondUndoQuestion(size_t budgetBytes) {
  // Shifting by 20 rounds down to whole megabytes: 100000000 bytes shows as 95.
  const size_t mb = budgetBytes >> 20;
  return {kConfirmCaption,
          "This edit cannot be undone: it needs more than the " + std::to_string(mb) +
              " MB the undo history may keep (see Preferences).\n"
              "Nothing before it can be undone either once it is made.\nContinue anyway?",
          MessageIcon::warning};
}
UndoReport Redo(SongDoor& door) { return Restore<false>(door); }

// The engine lock is taken here and held for the step's life; Commit and Cancel release it.
EditStep::EditStep(SongDoor& door, std::string label, std::string mergeKey) : door_(door), lock_(door.engine.lock) {
  // A wave stroke still being drawn, or a recording pass, is recorded first, so that its step comes
  // before this one.
  if (door.editor.waveStroke.open) EndWaveStroke(door);
  if (door.editor.recordingPass.open) EndRecordingPass(door);
  step_.label = std::move(label);
  step_.mergeKey = std::move(mergeKey);
  // The view before the edit, which undo and Cancel put back.
  step_.before = door.CurrentView();
}

EditStep::~EditStep() {
  if (!done_) Commit();
}

void EditStep::Cells(int pattern, int row, int count) { Name(regions::Cells{pattern, row, count}); }

void EditStep::AllCells() {
  for (int p = 0; p < song().PatternCount(); ++p) Cells(p);
}

void EditStep::Cells(int pattern, std::vector<PatternCell> before) {
  using Change = RegionChange<regions::Cells>;
  // The caller's copy of the whole pattern serves as the state before; without undo, Close
  // discards it uncaptured.
  pending_.push_back(std::make_unique<Change>(regions::Cells{pattern, 0, kPatternRows}, std::move(before)));
}

void EditStep::PatternName(int pattern) { Name(regions::PatternName{pattern}); }

void EditStep::Lane(int subsong, int channel) { Name(regions::Lane{subsong, channel}); }

void EditStep::AllLanes() {
  for (int s = 0; s < song().SubsongCount(); ++s)
    for (int c = 0; c < kChannels; ++c) Lane(s, c);
}

void EditStep::Wave(int instrument, int wave) { Name(regions::InstrumentWave{instrument, wave}); }

void EditStep::Wave(int instrument, int wave, const sonimox::Wave& before) {
  using Change = RegionChange<regions::InstrumentWave>;
  pending_.push_back(std::make_unique<Change>(regions::InstrumentWave{instrument, wave}, before));
}

void EditStep::SamplePlayback(int instrument) { Name(regions::SamplePlayback{instrument}); }

void EditStep::AllSamplePlayback() {
  for (int i = 0; i < song().InstrumentCount(); ++i) SamplePlayback(i);
}

void EditStep::SampleFrames(int instrument, int start, int count) {
  // Without undo no frames are copied; otherwise frames [start, start + count) are copied now, so
  // this must come before they change.
  if (withoutUndo_) return;
  const std::vector<int16_t>& frames = song().Instr(instrument).sampleData;
  const auto first = frames.begin() + start;
  pending_.push_back(std::make_unique<SampleFramesChange>(instrument, size_t(start),
                                                          std::vector<int16_t>(first, first + count)));
}

void EditStep::ArpeggioTables() { Name(regions::ArpeggioTables{}); }

void EditStep::InsertInstrument(int index, std::unique_ptr<Instrument> instrument) {
  // Pending regions are captured before the list changes, while their indices still name the
  // elements they were noted for.
  Close();
  lists::Instruments::Put(song(), index, std::move(instrument));
  // Added directly, as the list has already changed; no capture is needed.
  if (!withoutUndo_) Add(std::make_unique<ListChange<lists::Instruments>>(index, true));
}

void EditStep::RemoveInstrument(int index) {
  Close();
  auto held = lists::Instruments::Take(song(), index);
  if (!withoutUndo_) Add(std::make_unique<ListChange<lists::Instruments>>(index, false, std::move(held)));
}

void EditStep::InsertPattern(int index, std::vector<PatternCell> cells, std::string name) {
  Close();
  cells.resize(kPatternRows);
  lists::Patterns::Put(song(), index, {std::move(cells), std::move(name)});
  if (!withoutUndo_) Add(std::make_unique<ListChange<lists::Patterns>>(index, true));
}

void EditStep::RemovePattern(int index) {
  Close();
  auto held = lists::Patterns::Take(song(), index);
  if (!withoutUndo_) Add(std::make_unique<ListChange<lists::Patterns>>(index, false, std::move(held)));
}

void EditStep::InsertSubsong(int index, const Subsong& subsong) {
  Close();
  lists::Subsongs::Put(song(), index, std::make_unique<Subsong>(subsong));
  if (!withoutUndo_) Add(std::make_unique<ListChange<lists::Subsongs>>(index, true));
}

void EditStep::RemoveSubsong(int index) {
  Close();
  auto held = lists::Subsongs::Take(song(), index);
  if (!withoutUndo_) Add(std::make_unique<ListChange<lists::Subsongs>>(index, false, std::move(held)));
}

// Example: 1000 frames, position 200, removeCount 50 and 10 inserted leave 960; the change holds
// the 50 removed and a count of 10.
void EditStep::SpliceSample(int instrument, size_t position, size_t removeCount, std::span<const int16_t> insert) {
  Close();
  std::vector<int16_t>& frames = song().Instr(instrument).sampleData;
  const auto first = frames.begin() + ptrdiff_t(position);
  std::vector<int16_t> removed;
  if (!withoutUndo_) removed.assign(first, first + ptrdiff_t(removeCount));
  frames.erase(first, first + ptrdiff_t(removeCount));
  frames.insert(frames.begin() + ptrdiff_t(position), insert.begin(), insert.end());
  if (!withoutUndo_)
    Add(std::make_unique<SampleSpliceChange>(instrument, position, std::move(removed), insert.size()));
}

void EditStep::ReplaceSample(int instrument, std::vector<int16_t> frames) {
  Close();
  std::vector<int16_t>& data = song().Instr(instrument).sampleData;
  // The old frames are moved, not copied, into the change; position 0 and the new size mark the
  // whole sample.
  std::vector<int16_t> old = std::move(data);
  data = std::move(frames);
  if (!withoutUndo_) Add(std::make_unique<SampleSpliceChange>(instrument, 0, std::move(old), data.size()));
}

void EditStep::ReverseFrames(int instrument, int start, int count) {
  Close();
  // The change itself performs the reversal, as its redo; a range of one frame or none changes
  // nothing and is not recorded.
  auto change = std::make_unique<SampleReverseChange>(instrument, size_t(start), size_t(count));
  change->Redo(song());
  if (!withoutUndo_ && change->Capture(song())) Add(std::move(change));
}

void EditStep::Close() {
  // Without undo the pending regions are dropped uncaptured; otherwise only regions that differ
  // from their state before join the step.
  if (withoutUndo_) pending_.clear();
  for (auto& change : pending_)
    if (change->Capture(door_.song)) step_.changes.push_back(std::move(change));
  pending_.clear();
}

void EditStep::Add(std::unique_ptr<SongChange> change) { step_.changes.push_back(std::move(change)); }

bool EditStep::Commit() {
  if (done_) return false;
  done_ = true;
  Close();
  if (withoutUndo_) {
    // Whatever it changed, no step can be undone across it.
    door_.history.Clear();
    ++door_.changeCount;
    ++door_.changeSerial;
    if (lock_.owns_lock()) lock_.unlock();
    return true;
  }
  // A step that changed nothing is not recorded, leaves both counters as they were and returns
  // false.
  const bool changed = !step_.changes.empty();
  if (changed) {
    step_.after = door_.CurrentView();
    door_.history.Record(std::move(step_));
    ++door_.changeCount;
    ++door_.changeSerial;
  }
  if (lock_.owns_lock()) lock_.unlock();
  return changed;
}

void EditStep::Cancel() {
  if (done_) return;
  // A step without undo has no before state, so its changes stay, the history is cleared and it
  // counts as a change.
  if (withoutUndo_) {
    ResetChannels(door_.engine);  // a voice may point into frames that came or went
    Commit();                     // nothing to restore from
    return;
  }
  done_ = true;
  Close();
  // Changes are undone last to first, as in Restore, then the view before the edit is put back.
  for (auto it = step_.changes.rbegin(); it != step_.changes.rend(); ++it) (*it)->Undo(door_.song);
  if (step_.Effects() & kResetChannels) ResetChannels(door_.engine);
  ApplyView(door_, step_.before);
  step_.changes.clear();
  if (lock_.owns_lock()) lock_.unlock();
}

}  // namespace sonimox
