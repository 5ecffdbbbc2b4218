// Operations on the song arrangement behind the song editor's buttons: layout entries at the song
// cursor, Subsongs, the channel count, song loop and positions, mute and solo, Clear All.
#pragma once

#include <functional>
#include <string_view>

#include "edit/edit_report.h"
#include "edit/editor_state.h"
#include "engine/engine.h"

namespace sonimox {

struct ArrangementReport : EditReport {
  bool stopped = false;          // playback was stopped: the screen releases "Pause"
  int soundResult = 0;           // nonzero: the sound output did not restart; the screen shows
                                 // its "bummer..." warning for this code and goes on
  bool redrawLayout = false;     // redraw the layout picture and the ruler
  bool refreshControls = false;  // rewrite the song editor's controls from the Song
};

// Restarts the sound output, called with the engine lock held: stop the output, set
// channelsInUse to `channels`, reset the channels when `resetChannels` is set, start the output
// again. Returns the output's result code, 0 for success. The audio output supplies it.
using RestartSoundOutput = std::function<int(PlaybackEngine& engine, int channels, bool resetChannels)>;

// The engine's half of a restart, for callers without a sound output (tests, batch tools).
int RestartEngineOnly(PlaybackEngine& engine, int channels, bool resetChannels);

enum class SongPosition { start, loop, end };
enum class PositionSource {
  valueButton,  // rows are clamped to 0..63, then rounded down to a multiple of 8
  ruler,        // rows are the snapped ruler column, taken as they are (clamped to 0..63)
};

// Layout entries of the current Subsong at editor.selectedEntry.
// `pattern` is the pattern list's selection, -1 for none.
ArrangementReport InsertLayoutEntry(PlaybackEngine& engine, EditorState& editor, int pattern);
ArrangementReport DeleteLayoutEntry(PlaybackEngine& engine, EditorState& editor);
// Cuts the selected entry to editor.cursorOffset rows when that lies strictly inside it.
ArrangementReport BreakLayoutEntry(PlaybackEngine& engine, EditorState& editor);

ArrangementReport AddSubsong(PlaybackEngine& engine, EditorState& editor, const RestartSoundOutput& restart);
// Deletes the current Subsong after asking; holds the engine lock while it asks.
ArrangementReport DeleteSubsong(PlaybackEngine& engine, EditorState& editor, const AskYesNo& ask);
// The text accepted in the value popup; cut to 31 characters.
ArrangementReport RenameSubsong(PlaybackEngine& engine, std::string_view text);
// `index` is the Subsong list's choice, -1 for none.
ArrangementReport SelectSubsong(PlaybackEngine& engine, EditorState& editor, int index,
                                const RestartSoundOutput& restart);
// n = 1..16; other values change nothing.
ArrangementReport SetChannelCount(PlaybackEngine& engine, int n, const RestartSoundOutput& restart);

ArrangementReport SetSongLoop(PlaybackEngine& engine, bool on);
// Clears songLoop when the loop position equals the end position. Returns whether it did.
bool ApplyLoopRule(Subsong& subsong);
ArrangementReport SetPosition(PlaybackEngine& engine, EditorState& editor, SongPosition which, int bar, int row,
                              PositionSource source);

ArrangementReport SoloChannel(PlaybackEngine& engine, int channel);
ArrangementReport UnmuteAllChannels(PlaybackEngine& engine);

// Replaces the whole Song by a new one after asking. The pattern clipboard is kept.
ArrangementReport ClearAll(PlaybackEngine& engine, EditorState& editor, const AskYesNo& ask);

// The editors' shared selections as program start sets them: keyboard base note 84, live-note
// channel 0, entryInstrument 0, first wave and effect slot, layoutScroll 0.
void ResetSharedSelections(EditorState& editor);

}  // namespace sonimox
