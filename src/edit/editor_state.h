// The editors' shared state: current selections, snap and quantise values, the clipboards.
// One object, owned by the application and handed to the operations that use it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/song.h"

namespace sonimox {

// A frame range [selStart, selEnd) of the sample editor; both -1 when nothing is selected.
// selStart == selEnd is an insertion point.
struct SampleSelection {
  int selStart = -1;
  int selEnd = -1;
  bool None() const { return selStart < 0; }
  void Clear() { selStart = selEnd = -1; }
  bool operator==(const SampleSelection&) const = default;
};

// A point in the layout picture; (-1, -1) means no song cursor.
struct LayoutPoint {
  int x = -1;
  int y = -1;
  bool operator==(const LayoutPoint&) const = default;
};

// A layout entry of the current Subsong: channel 0..15, entry 0..255; (-1, -1) means none.
struct LayoutEntryRef {
  int channel = -1;
  int entry = -1;
  bool IsNone() const { return channel < 0 || channel >= kChannels || entry < 0 || entry >= kLayoutEntries; }
  bool operator==(const LayoutEntryRef&) const = default;
};

// A stroke of the wave display in progress: the wave it draws on and what that wave held before
// the stroke, so that the whole stroke becomes one undo step when it ends.
struct WaveStroke {
  bool open = false;
  int instrument = 0;
  int wave = 0;
  Wave before{};
};

// A live-recording pass in progress: the pattern it records into and that pattern's cells before
// the pass, so that the whole pass becomes one undo step when it ends.
struct RecordingPass {
  bool open = false;
  int pattern = 0;
  std::vector<PatternCell> before;
};

struct EditorState {
  // Waves (instrument editor).
  int currentWave = 0;    // 0-based
  int currentEffect = 0;  // 0-based slot
  Wave waveClipboard{};
  bool waveClipboardFull = false;
  WaveStroke waveStroke;

  // Patterns (pattern editor).
  int entryInstrument = 0;  // instrument number written with notes: 1-based, 0 = none
  int quantizeValue = 1;     // live-recording grid in rows: 1 (none), 2, 3, 4, 6, 8, 12 or 16
  int cursorColumn = 0;      // the field under the pattern editor's cursor, 0..13
  RecordingPass recordingPass;
  std::array<PatternCell, kPatternRows> patternClipboard{};  // one pattern's cells; all zero until a Copy
  // Live notes from the PC keyboard (pattern, instrument and sample editors).
  int keyboardBaseNote = 84;  // note of the lowest note key; F1..F8 set 12..96

  // Arrangement (song editor and layout view).
  int snapValue = 64;         // song cursor granularity in rows: 8, 16, 32 or 64
  int newPatternLength = 64;  // rows of an inserted layout entry: 8, 16, ... 64
  int layoutScroll = 0;       // bar shown at the left edge of the layout picture, 0..248
  LayoutPoint songCursor{};   // last click in the layout picture, in picture pixels
  LayoutEntryRef selectedEntry{};  // the entry whose block holds songCursor
  int selectedPattern = -1;        // pattern of the block (or tail) under songCursor; -1 = none
  int cursorOffset = 0;  // snapped cursor column minus the selected block's left edge, in rows

  // Samples (sample editor).
  std::vector<int16_t> sampleClipboard;  // empty = nothing in the clipboard
  SampleSelection sampleSelection;
  SampleSelection previousSelection;     // the selection before the last destructive operation
  int viewStart = 0;                     // frames shown by the sample display, [viewStart, viewEnd)
  int viewEnd = 0;
  int mixPercent = 50;                   // 1..99
  int amplifyPercent = 100;              // 20..500
  int crossfadeFrames = 500;             // 20..19999

  // Render to disk.
  int renderSeconds = 10;
  int renderUntilEnd = 0;  // 1: "Until the song ends" in place of the seconds
  int renderStems = 0;     // 1: "One file per channel" beside the mix
};

}  // namespace sonimox
