// Autosave: copy under the lock, write outside it.
#include "edit/autosave_writer.h"

#include <cerrno>
#include <new>
#include <optional>

namespace sonimox {

// Reads the change count and serial under the lock and copies the Song only when it has unsaved
// changes that the file does not already hold; the write happens after the lock is released.
AutosaveOutcome AutosaveWriter::Update() {
  std::optional<Song> copy;
  uint64_t serial = 0;
  bool unsaved = false;
  try {
    EngineLock hold(door_.engine.lock);
    unsaved = door_.changeCount != 0;
    serial = door_.changeSerial;
    // For example, with written_ set, writtenSerial_ 7 and changeSerial 7, nothing is copied and
    // Update returns none.
    if (unsaved && !(written_ && serial == writtenSerial_)) copy = CopySong(door_.song);
  } catch (const std::bad_alloc&) {
    // A failed copy is reported as ENOMEM on the autosave path, and the previous file stays.
    return {AutosaveAction::failed, {store_.Path(), ENOMEM}};
  }
  if (!unsaved) {
    // Cleared so that the next unsaved change is written even if its serial matches the old one.
    written_ = false;
    if (!store_.Exists()) return {};
    store_.Remove();
    return {AutosaveAction::removed, {}};
  }
  if (!copy) return {};
  AutosaveOutcome outcome;
  if (store_.Write(*copy, &outcome.failure) != kSongSaved) {
    outcome.action = AutosaveAction::failed;
    return outcome;
  }
  // Recorded only after a successful write, so a failed write is tried again next period.
  written_ = true;
  writtenSerial_ = serial;
  outcome.action = AutosaveAction::written;
  return outcome;
}

void AutosaveWriter::MarkWritten() {
  EngineLock hold(door_.engine.lock);
  written_ = true;
  writtenSerial_ = door_.changeSerial;
}

std::string UnsavedChangesText(const SongDoor& door) {
  if (door.changeCount == 0) return {};
  std::string text = "The song has changes that are not saved";
  if (const UndoStep* last = door.history.NextUndo(); last && !last->label.empty())
    text += " (the last: \"" + last->label + "\")";
  return text + ".";
}

}  // namespace sonimox
