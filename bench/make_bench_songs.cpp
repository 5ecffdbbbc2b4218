// Writes the benchmark songs as song files, so that `sonimox-cli render` can time them:
//   make_bench_songs DIR   writes DIR/heavy.sms, DIR/plain.sms, DIR/samples.sms and DIR/mixed.sms
#include <cstdio>
#include <string>

#include "engine/test_songs.h"
#include "files/song_file.h"

namespace {

using sonimox::PlaybackEngine;
using sonimox::Song;

bool Write(void (*build)(PlaybackEngine&), const std::string& path) {
  Song song;
  PlaybackEngine engine(song);
  build(engine);
  if (sonimox::SaveSong(song, path) != sonimox::kSongSaved) {
    std::fprintf(stderr, "make_bench_songs: cannot write '%s'\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_songs DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  const bool ok = Write(sonimox::testing::BuildBusySong, dir + "/heavy.sms") &&
                  Write(sonimox::testing::BuildPlainSong, dir + "/plain.sms") &&
                  Write(sonimox::testing::BuildSampleSong, dir + "/samples.sms") &&
                  Write(sonimox::testing::BuildMixedSong, dir + "/mixed.sms");
  return ok ? 0 : 1;
}
