// Render to disk: the WAV header, the chunked render loop and the command around it.
#include "engine/render.h"

#include <bit>
#include <vector>

namespace sonimox {

namespace {

constexpr int kChunkBytes = kRenderChunkFrames * 4;
constexpr int kChunksPerWrite = 8;  // about 700 KB per write
static_assert(kChunkBytes == 88200);
static_assert(int64_t{kMaxRenderSeconds} * kBytesPerSecond + 36 <= UINT32_MAX);

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutTag(uint8_t* p, const char* tag) {
  for (int i = 0; tag[i] != 0; ++i) p[i] = static_cast<uint8_t>(tag[i]);
}

void StopRenderPlay(PlaybackEngine& engine) {
  engine.playing = false;
  engine.paused = false;
  engine.patternMode = false;
  const Song& song = engine.song;
  if (song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size()) {
    engine.songBar = song.CurrentSubsong().startBar;
    engine.songRow = song.CurrentSubsong().startRow;
  }
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> WavHeader(int seconds) {
  const uint32_t dataBytes = static_cast<uint32_t>(seconds) * kBytesPerSecond;
  std::array<uint8_t, kWavHeaderBytes> h{};
  PutTag(&h[0], "RIFF");
  PutU32(&h[4], dataBytes + 36);
  PutTag(&h[8], "WAVEfmt ");
  PutU32(&h[16], 16);
  PutU16(&h[20], 1);  // PCM
  PutU16(&h[22], 2);  // channels
  PutU32(&h[24], kOutputRate);
  PutU32(&h[28], kBytesPerSecond);
  PutU16(&h[32], 4);   // bytes per frame
  PutU16(&h[34], 16);  // bits per sample
  PutTag(&h[36], "data");
  PutU32(&h[40], dataBytes);
  return h;
}

RenderStatus RenderToWav(PlaybackEngine& engine, MixerState& mixer, int seconds, const WavSink& sink,
                         const RenderProgress& progress) {
  if (seconds < kMinRenderSeconds || seconds > kMaxRenderSeconds) return RenderStatus::badLength;
  StartSongPlay(engine, engine.song.currentSubsong);

  RenderStatus status = RenderStatus::ok;
  const auto header = WavHeader(seconds);
  if (!sink(header.data(), header.size())) status = RenderStatus::writeFailed;

  const int chunks = 2 * seconds;
  // Chunks are mixed straight into the write buffer; on a big-endian machine their bytes are
  // swapped into little-endian order in place.
  std::vector<int16_t> samples(size_t(2 * kRenderChunkFrames) * kChunksPerWrite);
  size_t filled = 0;  // samples
  for (int chunk = 0; chunk < chunks && status == RenderStatus::ok; ++chunk) {
    int16_t* out = samples.data() + filled;
    MixFramesInto(engine, mixer, kRenderChunkFrames, out);
    if constexpr (std::endian::native != std::endian::little) {
      for (int i = 0; i < 2 * kRenderChunkFrames; ++i) {
        const auto v = static_cast<uint16_t>(out[i]);
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(v >> 8 | v << 8));
      }
    }
    filled += size_t(2 * kRenderChunkFrames);
    if (chunk + 1 == chunks || filled == samples.size()) {
      if (!sink(reinterpret_cast<const uint8_t*>(samples.data()), filled * sizeof(int16_t)))
        status = RenderStatus::writeFailed;
      filled = 0;
    }
    if (status == RenderStatus::ok && progress && !progress(chunk + 1, chunks))
      status = RenderStatus::cancelled;
  }

  StopRenderPlay(engine);
  return status;
}

RenderStatus RenderCommand(PlaybackEngine& engine, MixerState& mixer, int seconds, const WavSink& sink,
                           const RenderProgress& progress) {
  EngineLock hold(engine.lock);
  ClearEchoLines(mixer);
  ResetChannels(engine);
  const RenderStatus status = RenderToWav(engine, mixer, seconds, sink, progress);
  ClearEchoLines(mixer);
  ResetChannels(engine);
  return status;
}

MixerState& MixerForRender(PlaybackEngine& engine, SoundOutput& output, std::unique_ptr<MixerState>& own) {
  if (MixerState* mixer = output.OutputMixer()) return *mixer;
  const uint16_t countdown = engine.frameCountdown;
  const uint16_t tickFrames = engine.samplesPerTick;
  own = std::make_unique<MixerState>();
  StartMixer(engine, *own);
  engine.frameCountdown = countdown;
  engine.samplesPerTick = tickFrames;
  return *own;
}

}  // namespace sonimox
