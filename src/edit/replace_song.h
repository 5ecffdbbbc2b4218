// Replacing the whole Song: Load Song, Import, Clear All, and the command-line tool's loads all end
// here, so the tracker's defaults after a new Song are set in one place.
#pragma once

#include <string>

#include "edit/song_door.h"
#include "files/file_types.h"
#include "model/user_message.h"

namespace sonimox {

struct ReplaceOptions {
  // Restart the sound output with the first Subsong's channel count (Load Song and Import).
  // Clear All leaves the output running as it is.
  bool restartSound = true;
};

// With the engine lock held throughout: stops playback, silences the output, puts `song` in place
// of the current Song, makes Subsong 0, pattern 1 (0 when there is only one) and Instrument 0
// current, gives a first Subsong of 0 channels 4, resets the channels and the live-note counter,
// puts the editors' shared selections back to their start values, starts a new undo history, and
// restarts the sound output when asked. Returns the restart's code (0 for success or no restart).
int ReplaceSong(SongDoor& door, Song song, const ReplaceOptions& options = {});

// A new default Song, as program start and Clear All build it: the default arpeggio tables, the
// engine's tick and volume defaults. Replaces through ReplaceSong, by default without a sound
// restart (a failed or cancelled Load Song or Import restarts it). Returns ReplaceSong's code.
int ReplaceWithNewSong(SongDoor& door, const ReplaceOptions& options = {.restartSound = false});

// Load Song's and Import's question before the Song in hand goes: "If you continue you'll lose all
// current Songdata, ...".
extern const UserMessage kLoseSongQuestion;

// What reading a whole Song from a file came to.
struct SongFileLoad {
  bool loaded = false;  // the file's Song took over
  UserMessage failure;  // the reader's message when it did not
  int soundResult = 0;  // the sound output's restart code (ReplaceSong) when it did
};

// Load Song, Import, a dropped file, the file named on the command line, the command-line tool and
// the recovery of an autosave: reads `path` (SongSource::module: as a module; otherwise as a song
// file or a zip archive holding one) and, when it was read without an error, lets it take over
// through ReplaceSong with `options`. After a failure the Song in hand stays as it was.
SongFileLoad LoadSongFile(SongDoor& door, SongSource source, const std::string& path,
                          const ReplaceOptions& options = {});

// The editors' shared selections as program start sets them: keyboard base note 84, entryInstrument
// 0, first wave and effect slot, layoutScroll 0, song cursor (0, 0) and no selected entry.
void ResetSharedSelections(EditorState& editor);

}  // namespace sonimox
