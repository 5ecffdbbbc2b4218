// The undo and redo history of the Song: steps of recorded changes within a memory budget.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "edit/song_changes.h"

namespace sonimox {

// What the editors were looking at: an undo or redo brings it back into view.
struct EditView {
  int subsong = 0;
  int pattern = 0;
  int instrument = 0;
  int wave = 0;    // the instrument editor's current wave
  int effect = 0;  // and effect slot
  bool operator==(const EditView&) const = default;
};

// One user action: its changes in the order they were made.
struct UndoStep {
  std::string label;     // what the help bar names ("Tempo", "Insert layout entry", ...)
  std::string mergeKey;  // steps of one run (a field's "-"/"+" clicks) share a non-empty key
  EditView before, after;
  std::vector<std::unique_ptr<SongChange>> changes;

  size_t Bytes() const;
  unsigned Effects() const;
};

inline constexpr size_t kDefaultUndoBudget = size_t(64) << 20;

class UndoHistory {
 public:
  explicit UndoHistory(size_t budgetBytes = kDefaultUndoBudget) : budget_(budgetBytes) {}

  // Adds a step: the redo steps are dropped; a step whose mergeKey continues the open run joins the
  // last step; the oldest steps go when the budget is exceeded (a step larger than the whole
  // budget leaves nothing to undo).
  void Record(UndoStep step);
  // Ends the open run: the next step stands alone even with the same key.
  void BreakRun() { runOpen_ = false; }
  // Forgets everything (a new Song).
  void Clear();

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  size_t UndoCount() const { return undo_.size(); }
  size_t RedoCount() const { return redo_.size(); }
  const UndoStep* NextUndo() const { return undo_.empty() ? nullptr : &undo_.back(); }

  // Moves the last step between the two lists; the caller has applied it to the Song.
  UndoStep TakeUndo();
  UndoStep TakeRedo();
  void PushUndone(UndoStep step);  // onto the redo list
  void PushRedone(UndoStep step);  // onto the undo list

  size_t Bytes() const { return bytes_; }
  size_t Budget() const { return budget_; }
  void SetBudget(size_t bytes);

 private:
  void Trim();
  std::deque<UndoStep> undo_;
  std::deque<UndoStep> redo_;
  size_t budget_;
  size_t bytes_ = 0;
  bool runOpen_ = false;
};

}  // namespace sonimox
