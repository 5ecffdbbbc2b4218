// Reading a whole Song from a file and letting it take over.
#include "ui/song_file_loads.h"

#include "edit/help_ids.h"
#include "edit/replace_song.h"
#include "files/dmu_import.h"
#include "files/song_file.h"
#include "ui/editor_screen.h"

namespace sonimox {

const UserMessage kLoseSongQuestion{kConfirmCaption,
                                    "If you continue you'll lose all current Songdata, Patterndata and "
                                    "Instrumentdata\nAre you sure you want to "
                                    "continue?",
                                    MessageIcon::warning};

namespace {

// The file's Song, or the reader's message.
std::optional<Song> Read(SongSource source, const std::string& file, UserMessage& failure) {
  Song song;
  if (source == SongSource::module) {
    const int code = ReadMugicianFile(file, song);
    if (code == kMugicianOk) return song;
    failure = MugicianResultMessage(code, file);
    return std::nullopt;
  }
  const SongLoadResult result = ReadSongFile(file, song);
  if (result.code == kSongLoaded) return song;
  failure = SongLoadMessage(result.code);
  return std::nullopt;
}

// The read Song takes over, and the sound output restarts with the current latency.
int TakeOver(AppContext& ctx, Song read) {
  ctx.audio->SetLatency(ctx.settings.latencyBytes);
  return ReplaceSong(ctx.door, std::move(read));
}

// Said on the help bar when a load or an import ended without a new Song.
constexpr char kSongKept[] = "Nothing was loaded: the current song is kept as it was.";
constexpr char kSongKeptImport[] = "Nothing was imported: the current song is kept as it was.";

}  // namespace

bool TakeOverSongFile(EditorScreen& screen, SongSource source, const std::optional<QString>& path) {
  AppContext& ctx = screen.context();
  UserMessage failure;
  std::optional<Song> read;
  if (path) read = Read(source, path->toStdString(), failure);
  if (!read) {
    screen.Warn(failure);
    screen.ShowHelpText(source == SongSource::module ? kSongKeptImport : kSongKept);
    return false;
  }
  const int sound = TakeOver(ctx, std::move(*read));
  ctx.ReportSoundResult(&screen, sound);
  if (sound == 0 && source == SongSource::song) screen.ShowHelp(kHelpSongLoaded);
  return true;
}

}  // namespace sonimox
