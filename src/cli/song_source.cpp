// Loading a song for sonimox-cli.
#include "cli/song_source.h"

#include <cstdio>

namespace sonimox::cli {

bool LoadSongForCli(const std::string& path, PlaybackEngine& engine, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = "Couldn't load song.\nCheck if the filename or filelocation is valid";
    return false;
  }
  std::fclose(f);
  // The song-file reader is not part of this build yet; until it is, no file loads.
  (void)engine;
  error = "Song files cannot be read by this build yet";
  return false;
}

}  // namespace sonimox::cli
