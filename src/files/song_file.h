// The song file (.sms): the reader with its result codes and messages, and the saver.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_file.h"
#include "model/song.h"
#include "model/user_message.h"

namespace sonimox {

// Result codes of reading a song file; 5..7 come from the zipped-song branch.
enum SongLoadCode : int {
  kSongLoaded = 0,
  kSongNoMemory = 1,     // an allocation failed (or the file is too large to hold)
  kSongNotValid = 2,     // version below 3456 or above 3457
  kSongCorrupt = 3,      // read error: the file ends early or holds impossible counts/lengths
  kSongCannotOpen = 4,
  kZipNoTempDir = 5,
  kZipCannotUnzip = 6,
  kZipNoSong = 7,
};

struct SongLoadResult {
  int code = kSongLoaded;
  // Kept as read but pointing at nothing (the engine skips them); the screen may warn.
  int danglingLayoutEntries = 0;    // layout entries naming no existing pattern
  int danglingCellInstruments = 0;  // cells whose instrument number is above the count
  int danglingSharedSamples = 0;    // sharedSample naming no Instrument with sample data
  int samplePointsOutside = 0;      // Instruments whose points lie outside the frames they play
  bool HasWarnings() const {
    return danglingLayoutEntries || danglingCellInstruments || danglingSharedSamples || samplePointsOutside;
  }
};

struct SongLoadOptions {
  // Where the zipped-song branch makes its temporary directory; empty = the system's.
  std::string tempParent;
  // Largest total of unpacked member bytes an archive may give.
  uint64_t maxUnpackedBytes = uint64_t(1) << 30;
};

// Largest song file read (a file of that size holds minutes of samples).
inline constexpr size_t kMaxSongFileBytes = size_t(1) << 30;

// Reads the song file at `path` into `out` (a ".zip" name goes through the archive branch, whose
// temporary directory is gone again when this returns, whatever the outcome). `out` is replaced
// whole on success and left untouched on failure. The Song is as the file holds it: the tracker's
// defaults after a load (current selections, a first Subsong of 0 channels playing 4) are
// ReplaceSong's.
SongLoadResult ReadSongFile(const std::string& path, Song& out, const SongLoadOptions& options = {});

// Parses a song file image into `out` (replaced whole on success, untouched on failure).
// Returns the code and the warning counts; used by ReadSongFile and the fuzzers.
SongLoadResult ReadSongImage(const uint8_t* data, size_t size, Song& out);

// The file image of the Song (version 3457).
std::vector<uint8_t> SongFileImage(const Song& song);

enum SongSaveCode : int { kSongSaved = 0, kSongCannotCreate = 1, kSongWriteError = 2 };
// Writes the file atomically: a failure leaves any old file as it was, and `failure` (when given)
// names the file and the system's error.
SongSaveCode SaveSong(const Song& song, const std::string& path, WriteFailure* failure = nullptr);

// The message box for a load code (empty for 0) and for a save code (empty for 0).
UserMessage SongLoadMessage(int code);
// A save message names the file and the reason when `failure` does.
UserMessage SongSaveMessage(SongSaveCode code, const WriteFailure& failure = {});

// True when the name is longer than 3 characters and ends in ".zip" in any case.
bool IsZipPath(std::string_view path);

}  // namespace sonimox
