// The autosaves of the tracker's runs, kept in one folder (the user's state folder). A running
// tracker holds a lock file of its own there and writes its autosave beside it; an autosave whose
// lock nobody holds belongs to a run that ended without removing it (a crash, a kill, a signal),
// and the next start can offer it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/song_file.h"
#include "model/song.h"

namespace sonimox {

// An autosave left by a run that has ended.
struct FoundAutosave {
  std::string path;
  int64_t savedAt = 0;  // its modification time, seconds since the epoch
};

class AutosaveFiles {
 public:
  explicit AutosaveFiles(std::string folder);
  // Releases this run's lock and removes the lock file; the autosave itself stays as it is.
  ~AutosaveFiles();
  AutosaveFiles(const AutosaveFiles&) = delete;
  AutosaveFiles& operator=(const AutosaveFiles&) = delete;

  // Creates the folder (private to the user) and takes this run's lock; removes the lock files
  // that ended runs left without an autosave. False (with the errno in Error()) when the folder
  // cannot be used: then nothing is autosaved.
  bool Open();
  bool IsOpen() const { return lockFd_ >= 0; }
  int Error() const { return error_; }
  const std::string& Folder() const { return folder_; }
  // This run's autosave file.
  const std::string& Path() const { return path_; }
  bool Exists() const;

  // Writes the Song atomically to Path().
  SongSaveCode Write(const Song& song, WriteFailure* failure = nullptr) const;
  void Remove() const;

  // The autosaves of runs that have ended, newest first.
  std::vector<FoundAutosave> Orphans() const;
  // Makes an ended run's autosave this run's own (it then stays until this run removes it).
  bool Adopt(const FoundAutosave& found) const;
  // Deletes an ended run's autosave.
  void Discard(const FoundAutosave& found) const;

 private:
  std::string folder_;
  std::string runId_;
  std::string path_;
  std::string lockPath_;
  int lockFd_ = -1;
  int error_ = 0;
};

}  // namespace sonimox
