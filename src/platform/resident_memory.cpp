// Locking and prefaulting memory.
#include "platform/resident_memory.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sonimox {

namespace {

// The loaded segments of the program (not of its shared libraries).
std::vector<MemoryRegion> ProgramSegments() {
  std::vector<MemoryRegion> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& segments = *static_cast<std::vector<MemoryRegion>*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& h = info->dlpi_phdr[i];
          if (h.p_type == PT_LOAD)
            segments.push_back({reinterpret_cast<const void*>(info->dlpi_addr + h.p_vaddr), h.p_memsz});
        }
        return 1;  // the program is listed first
      },
      &out);
  return out;
}

// Reads one byte of every page, so that the pages are mapped before the audio path needs them.
void Prefault(const char* start, size_t bytes, size_t page) {
  for (size_t at = 0; at < bytes; at += page) {
    const volatile char* p = start + at;
    (void)*p;
  }
}

}  // namespace

size_t ResidentMemory::Keep(const std::vector<MemoryRegion>& regions) {
  Release();
  const auto page = size_t(sysconf(_SC_PAGESIZE));
  std::vector<MemoryRegion> all = regions;
  for (const MemoryRegion& r : ProgramSegments()) all.push_back(r);
  size_t total = 0;
  for (const MemoryRegion& r : all) {
    if (r.bytes == 0) continue;
    const auto from = reinterpret_cast<uintptr_t>(r.start) & ~uintptr_t(page - 1);
    const auto to = (reinterpret_cast<uintptr_t>(r.start) + r.bytes + page - 1) & ~uintptr_t(page - 1);
    char* start = reinterpret_cast<char*>(from);
    const size_t bytes = to - from;
    // mlock faults the pages in as it locks them. Past the limit it fails, and later, smaller
    // regions may still fit.
    if (mlock(start, bytes) == 0) {
      locked_.emplace_back(start, bytes);
      total += bytes;
    } else {
      Prefault(start, bytes, page);
    }
  }
  return total;
}

void ResidentMemory::Release() {
  for (const auto& [start, bytes] : locked_) munlock(start, bytes);
  locked_.clear();
}

}  // namespace sonimox
