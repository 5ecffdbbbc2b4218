// Which layout entry lies under the song cursor: the hit test of the song layout picture, shared
// by the picture's drawing and the Insert, Delete and Break operations.
#pragma once

#include "edit/editor_state.h"
#include "model/song.h"

namespace sonimox {

inline constexpr int kLayoutPictureWidth = 400;  // pixel columns, one song row each
inline constexpr int kLaneHeight = 16;           // 15 pixel rows of lane and one separator
inline constexpr int kBlockGap = 4;              // black columns after each block
inline constexpr int kMaxLayoutScroll = 248;     // the last bar shown at the left edge

// Rounds a picture column to the nearest multiple of snapValue (a power of two), halves up.
int SnapColumn(int x, int snapValue);

// Recomputes editor.selectedEntry, selectedPattern and cursorOffset from songCursor, layoutScroll
// and the current Subsong's layouts, exactly as drawing the layout picture does: a block is hit
// strictly inside its drawn columns and lane; the tail of an entry that began before the picture
// selects its pattern but no entry.
void UpdateLayoutSelection(const Song& song, EditorState& editor);

}  // namespace sonimox
