// Reading a song for sonimox-cli, and the take-over through the door.
#include "cli/song_source.h"

#include <cstdio>

#include "files/file_types.h"

namespace sonimox::cli {

// moduleOnly reads the file as a module whatever its name; otherwise SongSourceOfFile picks the
// kind from the path. Only a failed load prints anything, and it prints the loader's own message.
bool LoadSongForCommand(const std::string& command, const std::string& path, Session& target, SongKinds kinds,
                        const ReplaceOptions& options) {
  const SongSource source = kinds == SongKinds::moduleOnly ? SongSource::module : SongSourceOfFile(path);
  const SongFileLoad load = LoadSongFile(target.door, source, path, options);
  if (!load.loaded) {
    std::fprintf(stderr, "sonimox-cli %s: cannot load '%s':\n%s\n", command.c_str(), path.c_str(),
                 load.failure.text.c_str());
    return false;
  }
  return true;
}

}  // namespace sonimox::cli
