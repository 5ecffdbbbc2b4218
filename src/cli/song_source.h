// The one way sonimox-cli's commands get their song: read it (a .sms file, a .zip holding one, or a
// Digital Mugician module) and let it take over through ReplaceSong, as the tracker's Load Song and
// Import do.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "edit/editor_state.h"
#include "edit/replace_song.h"
#include "edit/song_door.h"
#include "engine/engine.h"
#include "engine/sound_output.h"

namespace sonimox::cli {

// The song a command works on, with its engine, its editor state and the door it changes through.
// It starts as the tracker starts: a new Song.
class CliSong {
 public:
  using MakeOutput = std::function<std::unique_ptr<SoundOutput>(PlaybackEngine&)>;
  // The sound output comes from `makeOutput` (play's sound device), else an EngineOnlySoundOutput.
  explicit CliSong(const MakeOutput& makeOutput = {});
  CliSong(const CliSong&) = delete;
  CliSong& operator=(const CliSong&) = delete;

  Song song;
  PlaybackEngine engine{song};
  EditorState editor;
  std::unique_ptr<SoundOutput> sound;
  SongDoor door;
};

enum class SongKinds {
  songOrModule,  // a song file, an archive holding one, or a module known by ".dmu" or its signature
  moduleOnly,    // a module, whatever it is called (the import command)
};

// Reads `path` and, when that worked, puts it in place of target's Song through ReplaceSong with
// `options` (Subsong 1 current, its channel count in use). On failure says on standard error that
// command `command` cannot load the file, with the tracker's message, and returns false; the Song
// is then left as it was.
bool LoadSongForCommand(const std::string& command, const std::string& path, CliSong& target,
                        SongKinds kinds = SongKinds::songOrModule, const ReplaceOptions& options = {});

}  // namespace sonimox::cli
