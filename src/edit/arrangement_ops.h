// Operations on the song arrangement behind the song editor's buttons: layout entries at the song
// cursor, Subsongs, the channel count, song loop and positions, mute and solo, Clear All. Each change
// of the Song is one undo step.
#pragma once

#include <string>
#include <string_view>

#include "edit/edit_report.h"
#include "edit/editor_state.h"
#include "edit/song_door.h"
#include "engine/engine.h"

namespace sonimox {

struct ArrangementReport : EditReport {
  bool stopped = false;          // playback was stopped: the screen releases "Pause"
  int soundResult = 0;           // nonzero: the sound output did not restart; the screen shows
                                 // its "bummer..." warning for this code and goes on
  bool redrawLayout = false;     // redraw the layout picture and the ruler
  bool refreshControls = false;  // rewrite the song editor's controls from the Song
};

enum class SongPosition { start, loop, end };
enum class PositionSource {
  valueButton,  // rows are clamped to 0..63, then rounded down to a multiple of 8
  ruler,        // rows are the snapped ruler column, taken as they are (clamped to 0..63)
};

// Layout entries of the current Subsong at editor.selectedEntry.
// `pattern` is the pattern list's selection, -1 for none.
ArrangementReport InsertLayoutEntry(SongDoor& door, int pattern);
ArrangementReport DeleteLayoutEntry(SongDoor& door);
// Cuts the selected entry to editor.cursorOffset rows when that lies strictly inside it.
ArrangementReport BreakLayoutEntry(SongDoor& door);

ArrangementReport AddSubsong(SongDoor& door);
// Deletes the current Subsong after asking; holds the engine lock while it asks.
ArrangementReport DeleteSubsong(SongDoor& door, const AskYesNo& ask);
// The text accepted in the value popup; cut to 31 characters.
ArrangementReport RenameSubsong(SongDoor& door, std::string_view text);
// `index` is the Subsong list's choice, -1 for none.
// Choosing another Subsong changes what is shown and played, not the Song: it is no undo step.
ArrangementReport SelectSubsong(SongDoor& door, int index);
// n = 1..16; other values change nothing.
ArrangementReport SetChannelCount(SongDoor& door, int n);

ArrangementReport SetSongLoop(SongDoor& door, bool on);
// Clears songLoop when the loop position equals the end position. Returns whether it did.
bool ApplyLoopRule(Subsong& subsong);
// `mergeKey`: the "-"/"+" buttons pass one per field, so that a run of clicks is one undo step.
ArrangementReport SetPosition(SongDoor& door, SongPosition which, int bar, int row, PositionSource source,
                              std::string mergeKey = {});

ArrangementReport SoloChannel(SongDoor& door, int channel);
ArrangementReport UnmuteAllChannels(SongDoor& door);

// Replaces the whole Song by a new one after asking (ReplaceWithNewSong: a new history). The
// pattern clipboard is kept.
ArrangementReport ClearAll(SongDoor& door, const AskYesNo& ask);

}  // namespace sonimox
