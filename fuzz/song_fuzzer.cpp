// Fuzzes the song file parser; a song it accepts must write back to an image it reads the same.
#include <cstdlib>

#include "files/song_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sonimox::Song song;
  if (sonimox::ReadSongImage(data, size, song).code != sonimox::kSongLoaded) return 0;
  const std::vector<uint8_t> image = sonimox::SongFileImage(song);
  sonimox::Song again;
  if (sonimox::ReadSongImage(image.data(), image.size(), again).code != sonimox::kSongLoaded) std::abort();
  if (sonimox::SongFileImage(again) != image) std::abort();
  return 0;
}
