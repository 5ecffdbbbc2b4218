// The sample editor's operations on the current Instrument's played sample: the selection and the
// sample clipboard, cut, copy, paste, mix in, zero, reverse, average, amplify, the loop crossfade
// and loop-point searches, the start, loop and end points, the loop flags, sharing, and deleting.
//
// Each returns what the screen shows: a help message by index, or a "Bummer" message box.
// Operations that need a selection report help 155 ("You need to specify a selection first.") and
// do nothing else when there is none. A selection is used as far as it lies inside the sample.
// Cut, Paste and DeleteSample change a buffer's size or existence: they take the engine lock and
// reset the channels. The in-place edits hold the lock while they write and leave the voices
// playing, so a sounding note hears the change at once.
#pragma once

#include "edit/edit_report.h"
#include "edit/editor_state.h"
#include "edit/sample_sharing.h"
#include "engine/engine.h"

namespace sonimox {

inline constexpr int kHelpNeedSelection = 155;   // "You need to specify a selection first."
inline constexpr int kHelpEmptyClipboard = 156;  // "There is nothing in the clipboard."

// Copies the selected frames into the sample clipboard (empty for an empty range); help 123.
EditReport CopySample(PlaybackEngine& engine, EditorState& state);
// Copy, then removes the selected frames. A sample left with one frame or none is deleted; one
// shorter than 128 frames is padded with zeros to 128. Points validated, view end = F; help 124.
EditReport CutSample(PlaybackEngine& engine, EditorState& state);
// Without a sample: the clipboard becomes the Instrument's new sample "Generated". With an insertion
// point: the clipboard is inserted there. With a range: the range is overwritten with at most the
// clipboard's length. Help 132; 156 with an empty clipboard.
EditReport PasteSample(PlaybackEngine& engine, EditorState& state);
// Mixes the clipboard into the range at mixPercent; help 131.
EditReport MixInSample(PlaybackEngine& engine, EditorState& state);
EditReport ZeroSample(PlaybackEngine& engine, EditorState& state);     // help 144
EditReport ReverseSample(PlaybackEngine& engine, EditorState& state);  // help 136
EditReport AverageSample(PlaybackEngine& engine, EditorState& state);  // help 121
// Multiplies by amplifyPercent / 100, limited to -32760..32760; help 151.
EditReport AmplifySample(PlaybackEngine& engine, EditorState& state);
// Crossfades the crossfadeFrames frames before the end point into those before the loop point;
// help 129. Refused with a message when the loop point is closer to the start than that.
EditReport MakeLoopPoint(PlaybackEngine& engine, EditorState& state);

enum class SearchDirection { left, right };
// Moves the loop point to the next probable loop on that side (help 137, shown before searching);
// the result is kept inside 0..endPoint - 128.
EditReport SearchLoopPoint(PlaybackEngine& engine, SearchDirection direction);

enum class SamplePoint { start, loop, end };
// Sets a point and clamps it: start and loop to 0..F and at most endPoint - 128 (never below 0);
// end to 0..F and at least loopPoint + 128 and startPoint + 128 (never above F).
// Help 143, 128, 125 for start, loop, end.
EditReport SetSamplePoint(PlaybackEngine& engine, SamplePoint point, int value);
// Sets a point to j × F / 16 (j = 0..16), clamped as above; help 135, 134, 133 for start, loop, end.
EditReport SetSamplePointSixteenth(PlaybackEngine& engine, SamplePoint point, int sixteenths);
EditReport SetLoopFlag(PlaybackEngine& engine, bool on);       // help 127
EditReport SetBidirLoopFlag(PlaybackEngine& engine, bool on);  // help 122

// Chooses the entry with this sharedSample value from SampleSharingList (0 = "No Sample Sharing"):
// the view shows the whole played sample, selections cleared, points 0, 0, F, loop flags off;
// help 150. A value the list does not offer changes nothing.
EditReport ChooseSharedSample(PlaybackEngine& engine, EditorState& state, int sharedSample);

// "Delete Sample" of the instrument and sample editors. An Instrument that shares another's sample
// is asked whether to stop sharing instead (Yes: it plays its own sample again with points 0, 0, F
// and loop flags off, help 92). Otherwise its own sample is released under the engine lock, the
// points of every Instrument are validated (ending sharings of the released data) and the
// channels are reset; help 93, also when it had no sample.
EditReport DeleteSample(PlaybackEngine& engine, EditorState& state, const AskYesNo& ask);

}  // namespace sonimox
