// The sample editor's view window and selection commands: which frames the sample display shows
// (viewStart .. viewEnd of EditorState), zooming and scrolling it, and the mapping between display
// columns and frames. None of this changes the Song; `frames` is always the played sample's length.
#pragma once

#include <cstdint>

#include "edit/editor_state.h"
#include "model/song.h"

namespace sonimox {

inline constexpr int kSampleDisplayWidth = 578;   // columns of the display's client area
inline constexpr int kSampleDisplayHeight = 240;  // rows
inline constexpr int kSampleScrollRange = 10000;  // the scroll bar runs 0..10000
inline constexpr int kMinRangeFrames = 128;       // Show Range never shows fewer frames

// Show All: the whole sample; the selection becomes the previous one and is cleared.
void ShowAllFrames(EditorState& state, int frames);
// Show Range: the view becomes the selection, widened to at least 578 frames, cut at the sample's
// ends and kept at least 128 frames wide; both selections cleared. False (nothing changes) without
// a selection.
bool ShowSelectedRange(EditorState& state, int frames);
// Zoom In: a tenth off each side, only when the view is at least 578 frames wide (false otherwise,
// nothing changes); both selections cleared.
bool ZoomViewIn(EditorState& state);
// Zoom Out: a tenth more on each side, cut at the sample's ends; both selections cleared.
void ZoomViewOut(EditorState& state, int frames);

// The scroll bar's thumb for the view: viewStart * 10000 / (frames - width); -1 when the whole
// sample is in view (the bar has nothing to scroll).
int ViewThumbPosition(const EditorState& state, int frames);
enum class ViewScroll { lineLeft, lineRight, pageLeft, pageRight, thumb };
// Moves the view by a sixteenth of its width (line), by its width (page), or to the thumb position
// `thumb` (0..10000); afterwards the view lies inside the sample, its width kept.
void ScrollView(EditorState& state, int frames, ViewScroll how, int thumb = 0);

// The selection commands.
void SelectView(EditorState& state);  // Select All: the frames in view
// Select Loop: loopPoint .. endPoint - 1 of `instrument`, and the whole sample in view.
void SelectLoopRange(EditorState& state, const Instrument& instrument, int frames);
// Select Previous: the selection before the last destructive operation; false when there is none.
bool SelectPreviousRange(EditorState& state);

// The frame under column x (limited to 0..578) of the display.
int FrameAtColumn(const EditorState& state, int x);
// The selection a left drag from column x1 to column x2 makes, in either direction.
SampleSelection SelectionFromDrag(const EditorState& state, int x1, int x2);

// The display's drag band: columns x1 and x2 of the selection, or none.
struct DragBand {
  bool shown = false;
  int x1 = 0, x2 = 0;
  bool operator==(const DragBand&) const = default;
};
DragBand BandFromSelection(const EditorState& state);
// The column of frame `frame` in the view (may lie outside 0..577).
int ColumnOfFrame(const EditorState& state, int64_t frame);

// A view that does not fit the sample (after an undo, a change of Instrument) shows the whole
// sample and clears both selections. Returns whether it did.
bool KeepViewInside(EditorState& state, int frames);

}  // namespace sonimox
