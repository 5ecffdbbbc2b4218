// Reading a song for sonimox-cli, and the take-over through the door.
#include "cli/song_source.h"

#include <cstdio>

#include "files/dmu_import.h"
#include "files/file_types.h"
#include "files/song_file.h"

namespace sonimox::cli {

namespace {

// Reads the file into `song`; the tracker's message on failure, empty on success.
UserMessage Read(const std::string& path, SongKinds kinds, Song& song) {
  if (kinds == SongKinds::moduleOnly || SongSourceOfFile(path) == SongSource::module) {
    const int code = ReadMugicianFile(path, song);
    return code == kMugicianOk ? UserMessage{} : MugicianResultMessage(code, path);
  }
  const SongLoadResult result = ReadSongFile(path, song);
  return SongLoadMessage(result.code);
}

}  // namespace

CliSong::CliSong(const MakeOutput& makeOutput)
    : sound(makeOutput ? makeOutput(engine) : std::make_unique<EngineOnlySoundOutput>()),
      door(engine, editor, *sound) {
  ReplaceWithNewSong(door);
}

bool LoadSongForCommand(const std::string& command, const std::string& path, CliSong& target, SongKinds kinds,
                        const ReplaceOptions& options) {
  Song song;
  const UserMessage failure = Read(path, kinds, song);
  if (!failure.Empty()) {
    std::fprintf(stderr, "sonimox-cli %s: cannot load '%s':\n%s\n", command.c_str(), path.c_str(),
                 failure.text.c_str());
    return false;
  }
  ReplaceSong(target.door, std::move(song), options);
  return true;
}

}  // namespace sonimox::cli
