// Memory kept resident with mlock within RLIMIT_MEMLOCK; what cannot be locked is faulted in.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/audio_output.h"

namespace sonimox {

class ResidentMemory {
 public:
  ~ResidentMemory() { Release(); }
  // Locks the regions, then the loaded segments of the program itself (its code and constant
  // data), one after another as long as the system allows, and unlocks what an earlier call
  // locked. A region that cannot be locked is faulted in instead, page by page. Returns the
  // bytes locked.
  size_t Keep(const std::vector<MemoryRegion>& regions);
  void Release();

 private:
  std::vector<std::pair<char*, size_t>> locked_;  // whole pages
};

}  // namespace sonimox
