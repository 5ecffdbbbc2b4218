// The one way sonimox-cli's commands get their song: read it (a .sms file, a .zip holding one, or a
// Digital Mugician module) and let it take over through ReplaceSong, as the tracker's Load Song and
// Import do.
#pragma once

#include <string>

#include "edit/replace_song.h"
#include "edit/session.h"

namespace sonimox::cli {

enum class SongKinds {
  songOrModule,  // a song file, an archive holding one, or a module known by ".dmu" or its signature
  moduleOnly,    // a module, whatever it is called (the import command)
};

// Reads `path` and, when that worked, puts it in place of target's Song through ReplaceSong with
// `options` (Subsong 1 current, its channel count in use). On failure says on standard error that
// command `command` cannot load the file, with the tracker's message, and returns false; the Song
// is then left as it was.
bool LoadSongForCommand(const std::string& command, const std::string& path, Session& target,
                        SongKinds kinds = SongKinds::songOrModule, const ReplaceOptions& options = {});

}  // namespace sonimox::cli
