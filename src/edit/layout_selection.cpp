// The hit test of the song layout picture.
#include "edit/layout_selection.h"

namespace sonimox {

// Adding half of snapValue and then masking off the low bits rounds to the nearest multiple,
// halves going up. This works only when snapValue is a power of two. With snapValue 8, x 13 gives
// 17 & ~7 = 16, and x 11 gives 15 & ~7 = 8.
int SnapColumn(int x, int snapValue) { return (x + snapValue / 2) & ~(snapValue - 1); }

void UpdateLayoutSelection(const Song& song, EditorState& editor) {
  editor.selectedEntry = LayoutEntryRef{};
  editor.selectedPattern = -1;
  if (song.currentSubsong < 0 || size_t(song.currentSubsong) >= song.subsongs.size()) return;
  const Subsong& sub = song.CurrentSubsong();
  const LayoutPoint cursor = editor.songCursor;
  const int firstRow = kPatternRows * editor.layoutScroll;

  for (int c = 0; c < kChannels; ++c) {
    const ChannelLayout& lane = sub.layout[size_t(c)];
    // Both bounds are strict, so the separator rows never hit a lane: lane 1 takes y from 17 to 31
    // only.
    const bool inLane = kLaneHeight * c < cursor.y && cursor.y < kLaneHeight * c + kLaneHeight;
    // First entry that starts inside the bar at the picture's left edge.
    int k = 0;
    int start = 0;
    while (k < kLayoutEntries && start / kPatternRows < editor.layoutScroll) start += lane[size_t(k++)].length;
    // The lane is skipped when its entries run out, or when no entry starts inside the left edge's
    // bar because one spans across it.
    if (k >= kLayoutEntries || start / kPatternRows != editor.layoutScroll) continue;  // lane ended before
    int x = start - firstRow;
    // x > 0 means entry k-1 began left of the picture and its tail fills columns 0..x; a hit there
    // selects that pattern but no entry.
    if (x > 0 && k > 0 && inLane && 0 < cursor.x && cursor.x < x - kBlockGap)
      editor.selectedPattern = lane[size_t(k - 1)].pattern;
    for (; x < kLayoutPictureWidth && k < kLayoutEntries; ++k) {
      const LayoutEntry& e = lane[size_t(k)];
      int w = e.length - kBlockGap;
      // Clips the last visible block to the picture's right edge so the hit test matches what is
      // drawn.
      if (x + w > kLayoutPictureWidth - 1) w = kLayoutPictureWidth - 1 - x;
      if (inLane && x < cursor.x && cursor.x < x + w) {
        editor.selectedEntry = LayoutEntryRef{c, k};
        editor.selectedPattern = e.pattern;
        // The offset is the snapped cursor column measured from the block's left edge.
        editor.cursorOffset = SnapColumn(cursor.x, editor.snapValue) - x;
      }
      x += e.length;
    }
  }
}

}  // namespace sonimox
