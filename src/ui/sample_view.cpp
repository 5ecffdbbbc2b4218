// The sample editor's view window, in 64-bit arithmetic: a column times a long sample's width does
// not fit 32 bits.
#include "ui/sample_view.h"

#include <algorithm>

#include "edit/sample_sharing.h"

namespace sonimox {

namespace {

// Both ends are widened to 64 bits before subtracting, so the width can be multiplied by a column
// or by the scroll range without overflow.
int64_t Width(const EditorState& s) {
  return int64_t{s.viewEnd} - s.viewStart;
}

// Clearing the previous selection as well leaves Select Previous with nothing to bring back after
// a range show or a zoom.
void ClearSelections(EditorState& s) {
  s.sampleSelection.Clear();
  s.previousSelection.Clear();
}

// The view starting at `start`, `width` frames wide, moved back inside 0..frames.
void PlaceView(EditorState& s, int64_t start, int64_t width, int frames) {
  // The width is kept when the view runs past the end. For example, with 1000 frames, a width of
  // 300 and a start of 800, the end of 1100 becomes 1000 and the start becomes 700. Only a width
  // larger than the sample is cut, to 0..frames.
  int64_t end = start + width;
  if (end >= frames) {
    end = frames;
    start = end - width;
  }
  if (start < 1) {
    start = 0;
    end = std::min<int64_t>(width, frames);
  }
  s.viewStart = static_cast<int>(start);
  s.viewEnd = static_cast<int>(end);
}

}  // namespace

// The current selection becomes the previous one, so Select Previous can restore it. A negative
// frame count gives the empty view 0..0.
void ShowAllFrames(EditorState& state, int frames) {
  state.viewStart = 0;
  state.viewEnd = std::max(frames, 0);
  state.previousSelection = state.sampleSelection;
  state.sampleSelection.Clear();
}

bool ShowSelectedRange(EditorState& state, int frames) {
  const SampleSelection sel = state.sampleSelection;
  if (sel.None()) return false;
  int64_t start = sel.selStart;
  int64_t end = std::max(sel.selEnd, sel.selStart);
  // A selection narrower than the display is widened from its start to one frame per column. It is
  // then clipped to the sample, and the start is pulled back so at least kMinRangeFrames stay in
  // view.
  if (end - start < kSampleDisplayWidth) end = start + kSampleDisplayWidth;
  start = std::max<int64_t>(start, 0);
  end = std::min<int64_t>(end, frames);
  start = std::min(start, end - kMinRangeFrames);
  // A sample shorter than 128 frames is shown whole, never from before its first frame.
  start = std::max<int64_t>(start, 0);
  state.viewStart = static_cast<int>(start);
  state.viewEnd = static_cast<int>(std::max(end, start));
  ClearSelections(state);
  return true;
}

bool ZoomViewIn(EditorState& state) {
  const int64_t w = Width(state);
  // A view narrower than the display is not zoomed further. Otherwise a tenth of the width comes
  // off each side, so 1000..2000 becomes 1100..1900.
  if (w < kSampleDisplayWidth) return false;
  const int64_t start = state.viewStart;
  state.viewEnd = static_cast<int>(start + w * 9 / 10);
  state.viewStart = static_cast<int>(start + w / 10);
  ClearSelections(state);
  return true;
}

void ZoomViewOut(EditorState& state, int frames) {
  const int64_t w = Width(state);
  const int64_t start = state.viewStart;
  // A tenth is added on each side and clipped to the sample. This is not the exact inverse of
  // zooming in: 1100..1900 becomes 1020..1980.
  state.viewEnd = static_cast<int>(std::min<int64_t>(start + w * 11 / 10, frames));
  state.viewStart = static_cast<int>(std::max<int64_t>(start - w / 10, 0));
  ClearSelections(state);
}

int ViewThumbPosition(const EditorState& state, int frames) {
  const int64_t room = frames - Width(state);
  // The start is scaled over the room left beside the view. The result is -1 when the view already
  // spans the whole sample.
  if (room <= 0) return -1;
  return static_cast<int>(
      std::clamp<int64_t>(int64_t{state.viewStart} * kSampleScrollRange / room, 0, kSampleScrollRange));
}

void ScrollView(EditorState& state, int frames, ViewScroll how, int thumb) {
  const int64_t w = Width(state);
  int64_t start = state.viewStart;
  switch (how) {
    case ViewScroll::lineLeft:
      // A line step is a sixteenth of the width and a page is a whole width. With a width of 1600,
      // a line moves 100 frames.
      start -= w / 16;
      break;
    case ViewScroll::lineRight:
      start += w / 16;
      break;
    case ViewScroll::pageLeft:
      start -= w;
      break;
    case ViewScroll::pageRight:
      start += w;
      break;
    case ViewScroll::thumb:
      // This is the inverse of ViewThumbPosition. PlaceView then keeps the view inside the sample.
      start = int64_t{std::clamp(thumb, 0, kSampleScrollRange)} * std::max<int64_t>(frames - w, 0) /
              kSampleScrollRange;
      break;
  }
  PlaceView(state, start, w, frames);
}

void SelectView(EditorState& state) {
  state.sampleSelection.selStart = state.viewStart;
  state.sampleSelection.selEnd = state.viewEnd;
}

void SelectLoopRange(EditorState& state, const Instrument& instrument, int frames) {
  state.sampleSelection.selStart = instrument.loopPoint;
  // The selection ends one frame before the end point, and the view shows the whole sample.
  state.sampleSelection.selEnd = instrument.endPoint - 1;
  state.viewStart = 0;
  state.viewEnd = std::max(frames, 0);
}

bool SelectPreviousRange(EditorState& state) {
  if (state.previousSelection.None()) return false;
  state.sampleSelection = state.previousSelection;
  return true;
}

int FrameAtColumn(const EditorState& state, int x) {
  const int64_t column = std::clamp(x, 0, kSampleDisplayWidth);
  // The column is clamped to 0..kSampleDisplayWidth, so a column beyond either edge gives the
  // view's first or last frame.
  return static_cast<int>(state.viewStart + column * Width(state) / kSampleDisplayWidth);
}

SampleSelection SelectionFromDrag(const EditorState& state, int x1, int x2) {
  // A drag may end outside the display (the mouse is captured): both ends count from its edges.
  const int lo = std::min(x1, x2), hi = std::max(x1, x2);
  return {FrameAtColumn(state, lo), FrameAtColumn(state, hi)};
}

int ColumnOfFrame(const EditorState& state, int64_t frame) {
  const int64_t w = Width(state);
  if (w <= 0) return 0;
  const int64_t column = (frame - state.viewStart) * kSampleDisplayWidth / w;
  // Frames outside the view land just off an edge rather than far away.
  return static_cast<int>(std::clamp<int64_t>(column, -1, kSampleDisplayWidth + 1));
}

DragBand BandFromSelection(const EditorState& state) {
  const SampleSelection& sel = state.sampleSelection;
  // With no selection or a zero-width view, the default-constructed band is returned.
  if (sel.None() || Width(state) <= 0) return {};
  return {true, ColumnOfFrame(state, sel.selStart), ColumnOfFrame(state, sel.selEnd)};
}

bool KeepViewInside(EditorState& state, int frames) {
  const bool inside =
      frames <= 0 ? (state.viewStart == 0 && state.viewEnd == 0)
                  : (state.viewStart >= 0 && state.viewEnd <= frames && state.viewStart < state.viewEnd);
  if (inside) return false;
  ShowWholeSample(state, std::max(frames, 0));
  return true;
}

}  // namespace sonimox
