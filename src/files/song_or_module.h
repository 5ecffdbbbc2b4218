// Reading a whole Song, as Load Song, Import, a dropped file, the tracker's command line and the
// command-line tool all do: a song file (or a zip archive holding one) or a Digital Mugician module.
#pragma once

#include <string>

#include "files/file_types.h"
#include "model/song.h"
#include "model/user_message.h"

namespace sonimox {

// Reads `path` into `song` as `source` says (SongSource::module: a module; otherwise a song file).
// Returns the reader's message on failure, an empty message on success; `song` is to be thrown
// away after a failure.
UserMessage ReadSongOrModule(SongSource source, const std::string& path, Song& song);

}  // namespace sonimox
