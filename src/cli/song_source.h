// How sonimox-cli gets a song: one function that every command loads through.
#pragma once

#include <string>

#include "engine/engine.h"

namespace sonimox::cli {

// Loads the song file at `path` (a .sms file, a .zip holding one, or a Digital Mugician module,
// known by its ".dmu" name or its signature, converted as the Import button does) into engine.song
// and leaves the song and the engine as the tracker's load command does (Subsong 1 current, its
// channel count in use). On failure returns false and `error` holds the tracker's message for it.
bool LoadSongForCli(const std::string& path, PlaybackEngine& engine, std::string& error);

}  // namespace sonimox::cli
