// ReplaceSong: the one place where a whole new Song takes over.
#include "edit/replace_song.h"

#include <utility>

#include "files/song_or_module.h"

namespace sonimox {

// A confirm box with a warning icon; its text is joined from the adjacent string literals and
// breaks onto a second line at the \n.
const UserMessage kLoseSongQuestion{kConfirmCaption,
                                    "If you continue you'll lose all current Songdata, Patterndata and "
                                    "Instrumentdata\nAre you sure you want to "
                                    "continue?",
                                    MessageIcon::warning};

// The file is read into a local Song first, so a failed read leaves door.song untouched. A
// non-empty failure message is the only test of failure, and then loaded stays false and
// soundResult 0.
SongFileLoad LoadSongFile(SongDoor& door, SongSource source, const std::string& path,
                          const ReplaceOptions& options) {
  SongFileLoad load;
  Song song;
  load.failure = ReadSongOrModule(source, path, song);
  if (!load.failure.Empty()) return load;
  load.soundResult = ReplaceSong(door, std::move(song), options);
  load.loaded = true;
  return load;
}

// Each field goes back to its start value, so no cursor, selection, scroll or pending wave stroke
// or recording pass still points into the replaced Song.
void ResetSharedSelections(EditorState& editor) {
  editor.keyboardBaseNote = 84;
  editor.entryInstrument = 0;
  editor.currentWave = 0;
  editor.currentEffect = 0;
  editor.waveStroke = WaveStroke{};  // a stroke on the old Song's wave ends unrecorded
  editor.recordingPass = RecordingPass{};  // and so does a recording pass into its patterns
  editor.layoutScroll = 0;
  editor.songCursor = LayoutPoint{0, 0};
  editor.selectedEntry = LayoutEntryRef{};
  editor.selectedPattern = -1;
  editor.cursorOffset = 0;
}

int ReplaceSong(SongDoor& door, Song song, const ReplaceOptions& options) {
  PlaybackEngine& engine = door.engine;
  // The engine lock is held from the stop to the restart, so the engine never sees the old
  // channels with the new Song.
  EngineLock hold(engine.lock);
  StopSong(engine);
  door.sound.Clear();
  door.song = std::move(song);
  Song& now = door.song;
  // This guarantees a first Subsong with channels, which the restart below reads through front().
  // For example, a loaded Song whose first Subsong has 0 channels gets 4.
  if (now.subsongs.empty()) now.subsongs.emplace_back();
  if (now.subsongs.front().channelCount == 0) now.subsongs.front().channelCount = 4;
  now.currentSubsong = 0;
  // With 3 patterns, pattern 1 becomes current; with only 1, pattern 0 does.
  now.currentPattern = now.PatternCount() > 1 ? 1 : 0;
  now.currentInstrument = 0;
  ResetChannels(engine);
  engine.liveNoteChannel = 0;
  ResetSharedSelections(door.editor);
  // The history and change count start over. The serial is bumped, not reset, so any value read
  // before this differs from the new one.
  door.history.Clear();
  door.changeCount = 0;
  ++door.changeSerial;
  // This is Clear All's default path: no restart, and the result is 0.
  if (!options.restartSound) return 0;
  return RestartSound(door.sound, engine, now.subsongs.front().channelCount, false);
}

int ReplaceWithNewSong(SongDoor& door, const ReplaceOptions& options) {
  Song fresh;
  NewSong(fresh);
  InstallDefaultArpeggioTables(fresh);
  // rowTicks 8 and globalVolume 256 are set under the engine lock before ReplaceSong takes over.
  EngineLock hold(door.engine.lock);
  door.engine.rowTicks = 8;
  door.engine.globalVolume = 256;
  return ReplaceSong(door, std::move(fresh), options);
}

}  // namespace sonimox
