// Loading a song for sonimox-cli: a .sms file, or a .zip holding one, as the tracker loads it.
#include "cli/song_source.h"

#include "files/song_file.h"

namespace sonimox::cli {

bool LoadSongForCli(const std::string& path, PlaybackEngine& engine, std::string& error) {
  EngineLock hold(engine.lock);
  // The tracker's load command: release the song, default arpeggio tables, load.
  FreeSong(engine.song);
  InstallDefaultArpeggioTables(engine.song);
  const SongLoadResult result = LoadSong(engine, path);
  Song& song = engine.song;
  song.currentPattern = 1;
  song.currentSubsong = 0;
  if (song.subsongs[0].channelCount == 0) song.subsongs[0].channelCount = 4;
  engine.channelsInUse = song.subsongs[0].channelCount;
  if (result.code != kSongLoaded) {
    error = std::string(SongLoadMessage(result.code).text);
    return false;
  }
  return true;
}

}  // namespace sonimox::cli
