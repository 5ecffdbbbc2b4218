// Reading a whole Song from a song file or a module.
#include "files/song_or_module.h"

#include "files/dmu_import.h"
#include "files/song_file.h"

namespace sonimox {

UserMessage ReadSongOrModule(SongSource source, const std::string& path, Song& song) {
  if (source == SongSource::module) {
    const int code = ReadMugicianFile(path, song);
    return code == kMugicianOk ? UserMessage{} : MugicianResultMessage(code, path);
  }
  return SongLoadMessage(ReadSongFile(path, song).code);
}

}  // namespace sonimox
