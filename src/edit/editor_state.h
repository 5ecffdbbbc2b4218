// The editors' shared state: current selections, snap and quantise values, the clipboards.
// One object, owned by the application and handed to the operations that use it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/song.h"

namespace sonimox {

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
  std::vector<int16_t> sampleClipboard;
};

}  // namespace sonimox
