// The door to a running engine: what the screens, the MIDI paths and the command-line tool do to
// it. Live notes, the transport's stop that keeps the position and the pattern row are changed
// only here; each operation takes the engine lock itself (the lock is recursive, so a caller that
// already holds it may call them too). Song play and pattern play are PlaySong and PlayPattern.
#pragma once

#include <functional>

#include "engine/engine.h"

namespace sonimox {

// One live note, from the PC keyboard, an editor's MIDI note or a key that plays none: takes the
// next live-note channel (round-robin over the channels in use with a polyphonic keyboard, else
// channel 0) and, when `note` is 0 or more, starts it there with `instrument` (a cell's instrument
// number: 1-based, 0 keeps the channel's) as a live note: it sounds from this frame on (LiveNoteOn).
// Every key from Space on moves the counter, a note key or not. Returns the channel.
int PlayLiveNote(PlaybackEngine& engine, bool polyphonicKeyboard, int instrument, int note);

// Space in the editors: every voice falls silent (ResetChannels).
void SilenceVoices(PlaybackEngine& engine);

// The pattern editor's Stop: song and pattern play end, the pause and the song position stay.
void StopKeepingPosition(PlaybackEngine& engine);

// The pattern row: the pattern editor's cursor row, and the playing row during pattern play.
// Read limited to 0..63.
int PatternRow(PlaybackEngine& engine);
// Sets it, limited to 0..63 (during pattern play this moves the playing position).
void SetPatternRow(PlaybackEngine& engine, int row);
// Moves it by `delta`, wrapping around the 64 rows.
void StepPatternRow(PlaybackEngine& engine, int delta);
// Moves it by `delta`, stopping at the first and the last row.
void MovePatternRowWithin(PlaybackEngine& engine, int delta);

// The pattern editor's row follow: `listener` is called on the rendering thread whenever pattern
// play entered a new row (it must not block); an empty one ends the following.
void FollowPatternRows(PlaybackEngine& engine, std::function<void(int row)> listener);

// The number of channels the engine plays, limited to 0..16 (program start sets 4).
void SetChannelsInUse(PlaybackEngine& engine, int count);

// The song position the ruler shows: bar and row of the row that played last.
void SetSongPosition(PlaybackEngine& engine, int bar, int row);

}  // namespace sonimox
