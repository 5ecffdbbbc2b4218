// Fuzzes the zipped-song read end to end: unpacking into a temporary directory, choosing the
// song, reading it. Nothing may be left behind and the working directory must not change.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/song_file.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path work = [] {
    const fs::path dir = fs::temp_directory_path() / ("sonimox-zip-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir / "temp");
    return dir;
  }();
  static const fs::path cwd = fs::current_path();
  const std::string archive = (work / "input.zip").string();
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  sonimox::Song song;
  sonimox::SongLoadOptions options;
  options.tempParent = (work / "temp").string();
  options.maxUnpackedBytes = 8u << 20;  // keeps the runs fast; the bound itself is what is tested
  const int code = sonimox::ReadSongFile(archive, song, options).code;
  if (code < 0 || code > 7) std::abort();
  // A failed read leaves the target as it was: here, empty.
  if (code != sonimox::kSongLoaded && !song.subsongs.empty()) std::abort();
  if (!fs::is_empty(work / "temp") || fs::current_path() != cwd) std::abort();
  return 0;
}
