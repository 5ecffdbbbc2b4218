// The real output path: SDL's disk and dummy drivers consume the ring at real-time pace while the
// 20 ms timer keeps it filled; what the device played must be the offline render, shifted by the
// latency, with nothing skipped or repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio_system.h"
#include "engine/test_songs.h"
#include "platform/sdl_audio_device.h"

namespace sonimox {
namespace {

constexpr int kLatency = 27648;

// The busy test song on four channels: light enough that even a sanitizer build renders each
// period well within its 20 ms, so the device never overtakes the timer and the comparison can be exact.
void BuildSong(PlaybackEngine& engine) {
  testing::BuildBusySong(engine);
  engine.song.subsongs[0].channelCount = 4;
  engine.channelsInUse = 4;
}

// The busy song rendered offline from a fresh mixer, in chunks of another size than the timer's.
std::vector<int16_t> OfflineRender(int frames) {
  Song song;
  PlaybackEngine engine(song);
  BuildSong(engine);
  auto mixer = std::make_unique<MixerState>();
  StartMixer(engine, *mixer);
  StartSongPlay(engine, 0);
  std::vector<int16_t> out;
  while (int(out.size()) < 2 * frames) {
    MixFrames(engine, *mixer, 5000);
    out.insert(out.end(), mixer->mixBuffer.begin(), mixer->mixBuffer.begin() + 2 * 5000);
  }
  out.resize(size_t(2 * frames));
  return out;
}

// Plays the busy song for `seconds` through the driver; returns false when it cannot be opened.
bool PlayThroughDriver(const char* driver, double seconds, PlaybackEngine& engine, SdlAudioDevice& device,
                       std::unique_ptr<AudioSystem>& audio) {
  ::setenv("SDL_AUDIODRIVER", driver, 1);
  BuildSong(engine);
  audio = std::make_unique<AudioSystem>(engine, &device);
  {
    // Song play starts before the timer's first period, as in the offline render.
    EngineLock hold(engine.lock);
    if (StartAudio(*audio, kLatency) != kAudioOk) return false;
    StartSongPlay(engine, 0);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return true;
}

TEST(AudioDevice, DiskDriverPlaysTheOfflineRenderShiftedByTheLatency) {
  const auto file = std::filesystem::temp_directory_path() / ("sonimox-disk-" + std::to_string(::getpid()) + ".raw");
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  Song song;
  PlaybackEngine engine(song);
  SdlAudioDevice device;
  std::unique_ptr<AudioSystem> audio;
  if (!PlayThroughDriver("disk", 3.0, engine, device, audio))
    GTEST_SKIP() << "SDL's disk audio driver cannot be opened here";
  AudioOutput* output = &audio->Output();
  StopAudio(*audio);
  const int64_t firstCursor = output->FirstCursor();
  ASSERT_GE(firstCursor, 0);

  std::vector<char> raw;
  {
    std::ifstream in(file, std::ios::binary);
    raw.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove(file);
  std::vector<int16_t> captured(raw.size() / 2);
  std::memcpy(captured.data(), raw.data(), captured.size() * 2);
  const int capturedFrames = int(captured.size() / 2);
  ASSERT_GT(capturedFrames, 44100 * 2) << "the device consumed too little in 3 s";

  // From the second period on, the stretch after first cursor + latency is the song's frames
  // from 1024 on: every period renders exactly what the device consumed.
  const int startFrame = int((firstCursor + kLatency) / 4);
  const int compareFrom = startFrame + 4096;  // well after the first two periods
  // A machine too busy to run the timer in time makes the device play stale audio from the
  // first dropout on, as it must; compare what was played before it.
  int endFrame = capturedFrames;
  if (output->DropoutStart() >= 0) endFrame = std::min<int>(endFrame, int(output->DropoutStart() / 4));
  const int count = endFrame - compareFrom;
  if (count < 44100)
    GTEST_SKIP() << "the machine was too busy to keep the output fed (" << output->Dropouts()
                 << " dropouts): nothing to compare";
  const std::vector<int16_t> offline = OfflineRender(1024 + (compareFrom - startFrame) + count);
  // The file may begin with a few device reads of silence that SDL wrote while the device was
  // still paused, before it first read the ring: the stream starts after them.
  int lead = -1;
  const size_t probe = 2 * 256;
  const size_t probeAt = size_t(2 * (1024 + compareFrom - startFrame));
  for (int l = 0; l <= 8 * kDeviceReadFrames && lead < 0; ++l) {
    const size_t c = size_t(2 * (compareFrom + l));
    if (c + probe <= captured.size() &&
        std::equal(offline.begin() + long(probeAt), offline.begin() + long(probeAt + probe), captured.begin() + long(c)))
      lead = l;
  }
  ASSERT_GE(lead, 0) << "the render was not found where the latency puts it";
  const int compared = std::min(count, capturedFrames - lead - compareFrom);
  int mismatches = 0, firstMismatch = -1;
  for (int k = 0; k < compared; ++k) {
    const size_t c = size_t(2 * (lead + compareFrom + k));
    const size_t o = size_t(2 * (1024 + compareFrom - startFrame + k));
    if (captured[c] != offline[o] || captured[c + 1] != offline[o + 1]) {
      if (firstMismatch < 0) firstMismatch = k;
      ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0) << "first at frame " << firstMismatch << " of " << compared;
  // The song is not silence, so the comparison means something.
  int loud = 0;
  for (int k = 0; k < compared; ++k) loud += std::abs(captured[size_t(2 * (lead + compareFrom + k))]) > 1000;
  EXPECT_GT(loud, compared / 10);
}

TEST(AudioDevice, DummyDriverIsFedExactlyWhatItConsumed) {
  Song song;
  PlaybackEngine engine(song);
  SdlAudioDevice device;
  std::unique_ptr<AudioSystem> audio;
  if (!PlayThroughDriver("dummy", 1.5, engine, device, audio))
    GTEST_SKIP() << "SDL's dummy audio driver cannot be opened here";
  AudioOutput* output = &audio->Output();
  uint64_t rendered;
  int64_t consumed;
  {
    EngineLock hold(engine.lock);  // no period runs meanwhile
    rendered = output->RenderedBytes();
    const int64_t last = output->Ring().Cursor();
    consumed = (last - output->FirstCursor() + kRingBytes) % kRingBytes;
  }
  StopAudio(*audio);
  // The first period renders 4096 bytes; every later one renders what the cursor passed, so the
  // total is 4096 plus the distance from the first cursor to the one the last period saw (the
  // device may have moved on by at most one period since).
  EXPECT_GE(consumed, 44100 * 4);
  EXPECT_LE(int64_t(rendered) - 4096, consumed);
  EXPECT_GE(int64_t(rendered) - 4096, consumed - int64_t(kRenderCapBytes));
  EXPECT_GT(output->CpuMean(), -1);
}

// SIGINT and SIGTERM keep doing what the program made them do: SDL catches neither.
TEST(AudioDevice, OpeningTheDeviceLeavesTheProgramsSignalsAlone) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  Song song;
  PlaybackEngine engine(song);
  NewSong(engine);
  SdlAudioDevice device;
  AudioSystem audio(engine, &device);
  ASSERT_EQ(StartAudio(audio, kLatency), kAudioOk);
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
  }
  StopAudio(audio);
}

TEST(AudioDevice, NoDeviceGivesACodeAndAMessage) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Song song;
  PlaybackEngine engine(song);
  NewSong(engine);
  SdlAudioDevice device;
  AudioSystem audio(engine, &device);
  const int code = StartAudio(audio, kLatency);
  EXPECT_NE(code, kAudioOk);
  EXPECT_FALSE(audio.Output().Running());
  EXPECT_NE(AudioStartMessage(code, audio.Output().LastReason()).find("sound"), std::string::npos);
}

}  // namespace
}  // namespace sonimox
