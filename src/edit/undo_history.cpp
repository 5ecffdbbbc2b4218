// The history's bookkeeping: recording, merging runs, the memory budget.
#include "edit/undo_history.h"

#include <algorithm>

namespace sonimox {

// An estimate of the step's memory: the struct, the capacity of both strings, and what each change
// reports for itself.
size_t UndoStep::Bytes() const {
  size_t n = sizeof(UndoStep) + label.capacity() + mergeKey.capacity();
  for (const auto& c : changes) n += c->Bytes();
  return n;
}

unsigned UndoStep::Effects() const {
  unsigned e = 0;
  for (const auto& c : changes) e |= c->Effects();
  return e;
}

void UndoHistory::Record(UndoStep step) {
  // The dropped redo steps leave the byte count before the new step is added.
  for (const UndoStep& s : redo_) bytes_ -= s.Bytes();
  redo_.clear();
  // A merge needs an open run, a non-empty key and the same key on the last step. The merged step
  // keeps its own `before` view and takes the new `after`.
  if (runOpen_ && !step.mergeKey.empty() && !undo_.empty() && undo_.back().mergeKey == step.mergeKey) {
    UndoStep& last = undo_.back();
    // The last step grows, so its old size comes off and its new size goes on.
    bytes_ -= last.Bytes();
    for (auto& c : step.changes) last.changes.push_back(std::move(c));
    last.after = step.after;
    bytes_ += last.Bytes();
  } else {
    bytes_ += step.Bytes();
    undo_.push_back(std::move(step));
  }
  // Only a keyed step opens a run. Any unkeyed step ends one.
  runOpen_ = !undo_.back().mergeKey.empty();
  Trim();
}

void UndoHistory::Clear() {
  undo_.clear();
  redo_.clear();
  bytes_ = 0;
  runOpen_ = false;
}

UndoStep UndoHistory::TakeUndo() {
  UndoStep s = std::move(undo_.back());
  undo_.pop_back();
  bytes_ -= s.Bytes();
  // An undo or redo closes the run, so a following "+" click does not merge into a step that moved
  // lists.
  runOpen_ = false;
  return s;
}

UndoStep UndoHistory::TakeRedo() {
  UndoStep s = std::move(redo_.back());
  redo_.pop_back();
  bytes_ -= s.Bytes();
  runOpen_ = false;
  return s;
}

void UndoHistory::PushUndone(UndoStep step) {
  bytes_ += step.Bytes();
  redo_.push_back(std::move(step));
  Trim();
}

void UndoHistory::PushRedone(UndoStep step) {
  bytes_ += step.Bytes();
  undo_.push_back(std::move(step));
  Trim();
}

void UndoHistory::SetBudget(size_t bytes) {
  budget_ = bytes;
  Trim();
}

void UndoHistory::Trim() {
  // The oldest undo steps go first, then the farthest redo steps.
  while (bytes_ > budget_ && !undo_.empty()) {
    bytes_ -= undo_.front().Bytes();
    undo_.pop_front();
  }
  // Redo steps are dropped from the front, the end farthest from the current state.
  while (bytes_ > budget_ && !redo_.empty()) {
    bytes_ -= redo_.front().Bytes();
    redo_.pop_front();
  }
}

}  // namespace sonimox
