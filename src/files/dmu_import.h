// Digital Mugician module import: converts an Amiga ".dmu" module into a whole new Song.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/song.h"
#include "model/user_message.h"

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

inline constexpr const char* kMugicianSignature = " MUGICIAN/SOFTEYES 1990 ";
inline constexpr const char* kMugicianFileFilter = "Mugician Song (*.dmu)|*.dmu|All Files (*.*)|*.*||";

// The warning for a code ("Bummer"); `path` names the file for kMugicianCannotOpen. Empty for
// kMugicianOk.
UserMessage MugicianResultMessage(int code, const std::string& path = {});

// True when the first 25 bytes are the signature followed by a 0 byte.
bool IsMugicianModule(const uint8_t* image, size_t length);

// Converts a module image into `song`, an empty Song holding the default arpeggio tables. On
// success the Song is complete; on a failure code its contents are undefined.
int ConvertMugician(const uint8_t* image, size_t length, Song& song);

// The Import command's file work: reads the module at `path` and converts it into a new Song
// (the default arpeggio tables unless the module brings its own). `out` is replaced whole on
// success and left untouched on failure (kMugicianCannotOpen when the file cannot be opened). The
// tracker's defaults after an import (current selections, the channels) are ReplaceSong's.
int ReadMugicianFile(const std::string& path, Song& out);

}  // namespace sonimox
