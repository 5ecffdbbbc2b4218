// Digital Mugician module import: converts an Amiga ".dmu" module into a whole new Song.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "model/song.h"

namespace sonimox {

// Result codes of the import; 0 is success.
enum MugicianResult : int {
  kMugicianOk = 0,
  kMugicianNotModule = 1,   // signature test failed
  kMugicianBadHeader = 2,   // no song with a sequence, or a count or index that does not fit
  kMugicianReadError = 3,   // the file ends before the blocks its header announces
  kMugicianNoMemory = 4,    // no room for a block
  kMugicianCannotOpen = 5,  // the chosen file cannot be opened
};

inline constexpr const char* kMugicianCaption = "Bummer";
inline constexpr const char* kMugicianSignature = " MUGICIAN/SOFTEYES 1990 ";
inline constexpr const char* kMugicianFileFilter = "Mugician Song (*.dmu)|*.dmu|All Files (*.*)|*.*||";
inline constexpr const char* kMugicianQuestion =
    "If you continue you'll lose all current Songdata, Patterndata and Instrumentdata\nAre you sure you "
    "want to continue?";

// The warning text for a code; `path` names the file for kMugicianCannotOpen. Empty for kMugicianOk.
std::string MugicianResultMessage(int code, const std::string& path = {});

// True when the first 25 bytes are the signature followed by a 0 byte.
bool IsMugicianModule(const uint8_t* image, size_t length);

// Converts a module image into `song`, which the caller has freed and given the default arpeggio
// tables. On success the Song is complete; on a failure code its contents are undefined and the
// caller builds a new Song.
int ConvertMugician(const uint8_t* image, size_t length, Song& song);

// The Import command's work with the engine lock held: stops playback, replaces the Song by the
// converted module (or by a new empty Song on any failure), selects pattern 1 and Subsong 0, sets
// the channels in use from the first Subsong and resets the channels. The caller silences and
// restarts the audio output around it.
int ImportMugician(PlaybackEngine& engine, const std::string& path);

}  // namespace sonimox
