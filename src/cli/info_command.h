// sonimox-cli info: what a song holds, as text or JSON.
#pragma once

#include <string>

#include "model/song.h"

namespace sonimox::cli {

std::string SongInfoText(const Song& song, const std::string& path);
std::string SongInfoJson(const Song& song, const std::string& path);

}  // namespace sonimox::cli
