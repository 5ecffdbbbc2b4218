// Zipped songs: an archive is unpacked flat into a fresh temporary directory ("syn" + a unique
// suffix under the system's temporary directory) and its first song file is loaded from there.
#pragma once

#include <string>

#include "files/song_file.h"

namespace sonimox {

// Owns the temporary directory of one zipped load and removes it with everything in it when it
// goes out of scope. The working directory is never changed.
class UnpackedArchive {
 public:
  UnpackedArchive() = default;
  UnpackedArchive(const UnpackedArchive&) = delete;
  UnpackedArchive& operator=(const UnpackedArchive&) = delete;
  ~UnpackedArchive() { Remove(); }

  // The song file chosen from the archive's members, or empty.
  const std::string& SongPath() const { return songPath_; }
  void Remove();

 private:
  friend int UnpackZippedSong(const std::string&, const SongLoadOptions&, UnpackedArchive&);
  std::string directory_;
  std::string songPath_;
};

// Creates the temporary directory, unpacks every member there under the last element of its
// name (a later member overwrites an earlier one of the same name) and picks the first song
// file (name ending in ".sms" in any case, in name order). Returns 0 with out.SongPath() set,
// kZipNoTempDir, kZipCannotUnzip (archive unreadable, or its members would unpack to more than
// options.maxUnpackedBytes) or kZipNoSong.
int UnpackZippedSong(const std::string& archive, const SongLoadOptions& options, UnpackedArchive& out);

}  // namespace sonimox
