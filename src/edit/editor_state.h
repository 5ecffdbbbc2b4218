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

struct EditorState {
  // Waves (instrument editor).
  int currentWave = 0;    // 0-based
  int currentEffect = 0;  // 0-based slot
  Wave waveClipboard{};
  bool waveClipboardFull = false;

  // Patterns (pattern editor).
  int entryInstrument = 1;
  int quantizeValue = 1;
  std::vector<PatternCell> patternClipboard;  // 64 cells when full, empty otherwise

  // Arrangement (song editor and layout view).
  int snapValue = 64;
  int newPatternLength = 64;
  int layoutScroll = 0;
  int songCursor = 0;
  int selectedEntry = 0;
  int cursorOffset = 0;

  // Samples (sample editor).
  std::vector<int16_t> sampleClipboard;  // empty = nothing in the clipboard
  SampleSelection sampleSelection;
  SampleSelection previousSelection;     // the selection before the last destructive operation
  int viewStart = 0;                     // frames shown by the sample display, [viewStart, viewEnd)
  int viewEnd = 0;
  int mixPercent = 50;                   // 1..99
  int amplifyPercent = 100;              // 20..500
  int crossfadeFrames = 500;             // 20..19999
};

}  // namespace sonimox
