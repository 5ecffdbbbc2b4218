// Loading a song for sonimox-cli: a .sms file, a .zip holding one, or a Digital Mugician module,
// as the tracker loads or imports it.
#include "cli/song_source.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "files/dmu_import.h"
#include "files/song_file.h"

namespace sonimox::cli {

namespace {

bool EndsWithDmu(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return tail == ".dmu";
}

// A module is known by its name or by its first 25 bytes, whatever it is called.
bool LooksLikeModule(const std::string& path) {
  if (EndsWithDmu(path)) return true;
  std::ifstream in(path, std::ios::binary);
  uint8_t head[25] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return in.gcount() == sizeof head && IsMugicianModule(head, sizeof head);
}

}  // namespace

bool LoadSongForCli(const std::string& path, PlaybackEngine& engine, std::string& error) {
  if (LooksLikeModule(path)) {
    // The Import button: the song is replaced, pattern 1 and Subsong 1 chosen, the first
    // Subsong's channels in use, also after a failure (which leaves a new empty song).
    const int code = ImportMugician(engine, path);
    if (code != kMugicianOk) {
      error = MugicianResultMessage(code, path);
      return false;
    }
    return true;
  }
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
