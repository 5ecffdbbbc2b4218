// Autosave: while the Song has changes that are not saved, a copy taken under the engine lock is
// written outside it into the run's autosave file, so the audio timer waits only for the copy.
// When nothing is unsaved any more (a save, a load), the file goes.
#pragma once

#include <cstdint>

#include "edit/song_door.h"
#include "files/autosave_files.h"

namespace sonimox {

enum class AutosaveAction {
  none,     // nothing to do: the file already holds the Song, or nothing is unsaved
  written,  // the Song's unsaved changes were written
  removed,  // nothing is unsaved: the old autosave was removed
  failed,   // the write failed (failure says where and why); the previous autosave stays
};

struct AutosaveOutcome {
  AutosaveAction action = AutosaveAction::none;
  WriteFailure failure;
};

class AutosaveWriter {
 public:
  AutosaveWriter(SongDoor& door, AutosaveFiles& store) : door_(door), store_(store) {}

  // One period: writes the Song when it has unsaved changes the file does not hold yet; removes
  // the file when nothing is unsaved.
  AutosaveOutcome Update();
  // The file holds the Song as it is now (an autosave just restored into it).
  void MarkWritten();

 private:
  SongDoor& door_;
  AutosaveFiles& store_;
  bool written_ = false;
  uint64_t writtenSerial_ = 0;
};

// The unsaved changes as the exit question names them: empty when there are none, otherwise
// "The song has changes that are not saved (the last: "<label>")." with the label of the step an
// undo would take back, when there is one.
std::string UnsavedChangesText(const SongDoor& door);

}  // namespace sonimox
