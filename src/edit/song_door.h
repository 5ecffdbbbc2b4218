// The one door to the Song. Every change, from every screen and from the command-line tool, is an
// EditStep on a SongDoor: it holds the engine lock, names the regions it is about to change, and
// on completion becomes one undo step. Undo and Redo restore the bytes and re-apply what the engine
// derives from them (the tick length of a tempo, the channels in use of a channel count).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "edit/edit_report.h"
#include "edit/editor_state.h"
#include "edit/undo_history.h"
#include "engine/engine.h"
#include "engine/sound_output.h"

namespace sonimox {

class SongDoor {
 public:
  SongDoor(PlaybackEngine& engine, EditorState& editor, SoundOutput& sound);
  SongDoor(const SongDoor&) = delete;
  SongDoor& operator=(const SongDoor&) = delete;

  PlaybackEngine& engine;
  Song& song;
  EditorState& editor;
  SoundOutput& sound;
  UndoHistory history;

  // The view the editors show now.
  EditView CurrentView() const;

  // Counts the Song's changes since the last save or load (0 = nothing unsaved). Undoing back to
  // the saved state counts as a change too: the history does not track where the save was.
  uint64_t changeCount = 0;
  // Counts every change and every whole-Song replacement and is never reset: whoever keeps a copy
  // of the Song (the autosave) knows from it whether the Song moved on since the copy.
  uint64_t changeSerial = 0;

  // The Song was saved: nothing is unsaved.
  void MarkSaved() { changeCount = 0; }
  // The Song holds work that is in no song file (an autosave restored into it).
  void MarkUnsaved() {
    if (changeCount == 0) changeCount = 1;
  }
};

// What Undo and Redo tell the screen.
struct UndoReport : EditReport {
  std::string label;     // the step's label; empty when there was nothing to undo or redo
  int soundResult = 0;   // non-zero: the sound output did not restart (its "bummer..." code)
  bool stopped = false;  // playback was stopped (the Subsong in view changed)
};

UndoReport Undo(SongDoor& door);
UndoReport Redo(SongDoor& door);

// An edit whose undo step would hold more than the history's budget cannot be undone; before it is
// made the user is asked (BeyondUndoQuestion). Yes makes it without an undo step, and the history
// is cleared with it: an older step cannot be undone across a change it does not know.
enum class UndoPlan {
  record,       // within the budget: one undo step as usual
  withoutUndo,  // beyond it, and the user agreed: EditStep::WithoutUndo
  cancel,       // beyond it, and the user said No (or nobody could be asked): no edit
};
// For an edit that keeps `bytes` (its frames, mostly) for its undo. Without `ask`, beyond the
// budget is a cancel.
UndoPlan PlanUndo(const SongDoor& door, size_t bytes, const AskYesNo& ask);
// "This edit cannot be undone…", with the budget in MB; caption "Oh oh...", Yes/No.
UserMessage BeyondUndoQuestion(size_t budgetBytes);

// One step in the making. Construct it before touching the Song: it takes the engine lock and
// notes the view. Name each region before changing it (the region's state is recorded then, and
// again when the step ends); the list operations and sample splices are performed here. The step
// is recorded when it ends (Commit or destruction) if anything changed.
//
// Regions are captured in order: each structural change (an element added to or removed from a
// list, a splice) first closes the regions named before it, so indices always mean what they meant
// when the region was named.
class EditStep {
 public:
  EditStep(SongDoor& door, std::string label, std::string mergeKey = {});
  ~EditStep();
  EditStep(const EditStep&) = delete;
  EditStep& operator=(const EditStep&) = delete;

  SongDoor& door() { return door_; }
  Song& song() { return door_.song; }
  PlaybackEngine& engine() { return door_.engine; }

  // Regions, named before they change.
  void Cells(int pattern, int row = 0, int count = kPatternRows);
  void AllCells();
  // A whole pattern already changed outside any step (the entries of a recording pass, made over
  // many key presses): `before` holds its 64 cells before the first of those changes.
  void Cells(int pattern, std::vector<PatternCell> before);
  void PatternName(int pattern);
  void Lane(int subsong, int channel);
  void AllLanes();  // every layout of every Subsong
  template <auto Member>
  void SubsongMember(int subsong);
  template <auto Member>
  void InstrumentMember(int instrument);
  void Wave(int instrument, int wave);
  // The same for a wave already changed outside any step (the points of a drawing stroke, set
  // over many mouse events): `before` is what it held before the first of those changes.
  void Wave(int instrument, int wave, const sonimox::Wave& before);
  void SamplePlayback(int instrument);
  void AllSamplePlayback();  // before ValidateSamplePoints
  // Frames of an Instrument's own sample data about to change in place; the step keeps only the
  // frames not in the Song (see SampleFramesChange).
  void SampleFrames(int instrument, int start, int count);
  void ArpeggioTables();

  // Performed here.
  void InsertInstrument(int index, std::unique_ptr<Instrument> instrument);
  void RemoveInstrument(int index);  // the step keeps it for an undo
  void InsertPattern(int index, std::vector<PatternCell> cells, std::string name);
  void RemovePattern(int index);
  void InsertSubsong(int index, const Subsong& subsong);
  void RemoveSubsong(int index);
  // Replaces `removeCount` frames at `position` of Instrument `instrument`'s own sample data by
  // `insert`. A whole new sample is SpliceSample(i, 0, old size, frames).
  void SpliceSample(int instrument, size_t position, size_t removeCount, std::span<const int16_t> insert);
  // The same taking the new frames whole (no copy): the sample data becomes `frames`.
  void ReplaceSample(int instrument, std::vector<int16_t> frames);
  // Reverses `count` frames at `start` of Instrument `instrument`'s own sample data; the step holds
  // no frames for it.
  void ReverseFrames(int instrument, int start, int count);

  // Makes this step one without undo (UndoPlan::withoutUndo), before anything is named or changed:
  // nothing is captured or held, and the end of the step clears the history. Cancel cannot restore
  // such a step; the caller keeps the Song valid.
  void WithoutUndo() { withoutUndo_ = true; }

  // Records the step now (the destructor does otherwise). Returns whether anything changed.
  bool Commit();
  // Restores everything the step changed so far and records nothing.
  void Cancel();

 private:
  template <typename R>
  void Name(R region) {
    if (withoutUndo_) return;
    pending_.push_back(std::make_unique<RegionChange<R>>(std::move(region), door_.song));
  }
  // Captures the regions named so far (their state now is their state after the edit).
  void Close();
  void Add(std::unique_ptr<SongChange> change);

  SongDoor& door_;
  EngineLock lock_;
  UndoStep step_;
  std::vector<std::unique_ptr<SongChange>> pending_;
  bool done_ = false;
  bool withoutUndo_ = false;
};

template <auto Member>
void EditStep::SubsongMember(int subsong) {
  Name(regions::SubsongMember<Member>{subsong});
}

template <auto Member>
void EditStep::InstrumentMember(int instrument) {
  Name(regions::InstrumentMember<Member>{instrument});
}

}  // namespace sonimox
