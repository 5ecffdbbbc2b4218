// The pattern file (.smp): 64 cells (320 bytes) followed by the name and its zero byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "model/song.h"
#include "model/user_message.h"

namespace sonimox {

enum PatternFileCode : int {
  kPatternOk = 0,
  kPatternCannotSave = 1,
  kPatternCannotLoad = 2,  // the file cannot be opened or read
  kPatternNotValid = 3,    // nothing follows the 320 bytes of cells
};

// Largest pattern file read (the name may be long, but not that long).
inline constexpr size_t kMaxPatternFileBytes = size_t(64) << 20;

std::vector<uint8_t> PatternFileImage(const Song& song, int pattern);
// On failure `failure` (when given) names the file and the system's error.
PatternFileCode SavePattern(const Song& song, int pattern, const std::string& path,
                            WriteFailure* failure = nullptr);

// Parses a pattern file image: the cells as stored, the name = the bytes after the cells but the
// last, up to the first zero byte.
PatternFileCode ReadPatternImage(const uint8_t* data, size_t size, std::vector<PatternCell>& cells,
                                 std::string& name);

// Load's file work: reads the pattern file at `path` into `cells` and `name`; on failure they are
// left as they were. Appending the pattern to the Song is AddLoadedPattern's.
PatternFileCode ReadPatternFile(const std::string& path, std::vector<PatternCell>& cells, std::string& name);

// A save failure's message names the file and the reason when `failure` does.
UserMessage PatternFileMessage(PatternFileCode code, const WriteFailure& failure = {});

}  // namespace sonimox
