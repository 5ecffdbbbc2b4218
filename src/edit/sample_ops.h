// The sample editor's operations on the current Instrument's played sample: the selection and the
// sample clipboard, cut, copy, paste, mix in, zero, reverse, average, amplify, the loop crossfade
// and loop-point searches, the start, loop and end points, the loop flags, sharing, and deleting.
//
// Each returns what the screen shows: a help message, or a "Bummer" message box. Every change of
// the Song is one undo step; the selection, the view and the clipboard are the editor's and are
// not undone. Operations that need a selection report kHelpNeedSelection and do nothing else when
// there is none. A selection is used as far as it lies inside the sample. Cut, Paste and
// DeleteSample change a buffer's size or existence and reset the channels. The in-place edits
// leave the voices playing, so a sounding note hears the change at once.
//
// An undo step keeps only what the edit needs: the frames it replaces (Reverse keeps none). Those
// that take `ask` ask it first when that would exceed the undo history's budget (PlanUndo): Yes
// makes the edit without an undo step, No (or no `ask`) leaves everything as it was.
#pragma once

#include "edit/edit_report.h"
#include "edit/help_ids.h"
#include "edit/sample_sharing.h"
#include "edit/song_door.h"

namespace sonimox {

// Copies the selected frames into the sample clipboard (empty for an empty range); the Song is
// unchanged; kHelpSampleCopied.
EditReport CopySample(SongDoor& door);
// Copy, then removes the selected frames. A sample left with one frame or none is deleted; one
// shorter than 128 frames is padded with zeros to 128. Points validated, view end = F;
// kHelpSampleCut.
EditReport CutSample(SongDoor& door, const AskYesNo& ask = {});
// Without a sample: the clipboard becomes the Instrument's new sample "Generated". With an insertion
// point: the clipboard is inserted there. With a range: the range is overwritten with at most the
// clipboard's length. kHelpSamplePasted; kHelpEmptyClipboard with an empty clipboard.
EditReport PasteSample(SongDoor& door, const AskYesNo& ask = {});
// Mixes the clipboard into the range at mixPercent; kHelpSampleMixed.
EditReport MixInSample(SongDoor& door, const AskYesNo& ask = {});
EditReport ZeroSample(SongDoor& door, const AskYesNo& ask = {});     // kHelpSampleZeroed
EditReport ReverseSample(SongDoor& door);                            // kHelpSampleReversed
EditReport AverageSample(SongDoor& door, const AskYesNo& ask = {});  // kHelpSampleAveraged
// Multiplies by amplifyPercent / 100, limited to -32760..32760; kHelpSampleAmplified.
EditReport AmplifySample(SongDoor& door, const AskYesNo& ask = {});
// Crossfades the crossfadeFrames frames before the end point into those before the loop point;
// kHelpLoopCrossfaded. Refused with a message when the loop point is closer to the start than that.
EditReport MakeLoopPoint(SongDoor& door);

enum class SearchDirection { left, right };
// Moves the loop point to the next probable loop on that side (kHelpSearchLoop, shown before
// searching); the result is kept inside 0..endPoint - 128.
EditReport SearchLoopPoint(SongDoor& door, SearchDirection direction);

enum class SamplePoint { start, loop, end };
// Sets a point and clamps it: start and loop to 0..F and at most endPoint - 128 (never below 0);
// end to 0..F and at least loopPoint + 128 and startPoint + 128 (never above F).
// kHelpStartPoint, kHelpLoopPoint, kHelpEndPoint.
EditReport SetSamplePoint(SongDoor& door, SamplePoint point, int value);
// The "-" (direction -1) and "+" (+1) beside a point: one frame, then as SetSamplePoint. Clicks on
// the same point one after another are one undo step.
EditReport StepSamplePoint(SongDoor& door, SamplePoint point, int direction);
// Sets a point to j × F / 16 (j = 0..16), clamped as above; kHelpStartSixteenth,
// kHelpLoopSixteenth, kHelpEndSixteenth.
EditReport SetSamplePointSixteenth(SongDoor& door, SamplePoint point, int sixteenths);
EditReport SetLoopFlag(SongDoor& door, bool on);       // kHelpLoopFlag
EditReport SetBidirLoopFlag(SongDoor& door, bool on);  // kHelpBidirLoop

// Chooses the entry with this sharedSample value from SampleSharingList (0 = "No Sample Sharing"):
// the view shows the whole played sample, selections cleared, points 0, 0, F, loop flags off;
// kHelpSharedSample. A value the list does not offer changes nothing.
EditReport ChooseSharedSample(SongDoor& door, int sharedSample);

// "Delete Sample" of the instrument and sample editors. An Instrument that shares another's sample
// is asked whether to stop sharing instead (Yes: it plays its own sample again with points 0, 0, F
// and loop flags off, kHelpSharingEnded). Otherwise its own sample is released, the points of
// every Instrument are validated (ending sharings of the released data) and the channels are
// reset; kHelpSampleDeleted, also when it had no sample.
EditReport DeleteSample(SongDoor& door, const AskYesNo& ask);

}  // namespace sonimox
