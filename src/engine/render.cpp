// Render to disk: the WAV header, the chunked render loop and the command around it.
#include "engine/render.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace sonimox {

namespace {

// One chunk is 22050 frames of two 16-bit samples, so 88200 bytes; eight chunks make 705600 bytes
// per write.
constexpr int kChunkBytes = kRenderChunkFrames * 4;
constexpr int kChunksPerWrite = 8;  // about 700 KB per write
static_assert(kChunkBytes == 88200);
// The RIFF size field holds the data bytes plus 36 in 32 bits: 3600 s × 176400 + 36 = 635040036
// fits.
static_assert(int64_t{kMaxRenderSeconds} * kBytesPerSecond + 36 <= UINT32_MAX);

// Little-endian, low byte first: 0x0102 is written as 02 01.
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Copies the tag's characters without its terminating zero, so "WAVEfmt " fills eight bytes and
// "RIFF" four.
void PutTag(uint8_t* p, const char* tag) {
  for (int i = 0; tag[i] != 0; ++i) p[i] = static_cast<uint8_t>(tag[i]);
}

}  // namespace

// On a little-endian machine the interleaved samples already lie in memory as the file wants them,
// 4 bytes per frame; otherwise each of the 2 × frames samples is split into low and high byte,
// e.g. -2 becomes 0xFFFE and is written FE FF.
bool WriteWavSamples(const WavSink& sink, const int16_t* samples, size_t frames) {
  if constexpr (std::endian::native == std::endian::little)
    return sink(reinterpret_cast<const uint8_t*>(samples), frames * 4);
  std::vector<uint8_t> bytes(frames * 4);
  for (size_t i = 0; i < 2 * frames; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]));
    bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
  }
  return sink(bytes.data(), bytes.size());
}

namespace {

// Clears the play flags and returns the song position to the current Subsong's start bar and row;
// with no valid Subsong the position stays where it is.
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
  return WavHeaderForFrames(int64_t{seconds} * kOutputRate);
}

std::array<uint8_t, kWavHeaderBytes> WavHeaderForFrames(int64_t frames) {
  // An until-end render may hold the cap plus its tail: (3600 + 10) × 176400 + 36 = 636804036
  // fits; frames × 4 is worked out in 64 bits before it is narrowed.
  static_assert(int64_t{kRenderCapSeconds + kMaxTailSeconds} * kBytesPerSecond + 36 <= UINT32_MAX);
  const auto dataBytes = static_cast<uint32_t>(frames * 4);
  std::array<uint8_t, kWavHeaderBytes> h{};
  PutTag(&h[0], "RIFF");
  // The RIFF size counts everything after its first 8 bytes: the 36 header bytes that follow plus
  // the data.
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

// For a fixed length, songFrames is set even when the length is out of range, but the status then
// stops RenderFrames from playing; 10 s gives 441000 frames and no tail.
RenderPlan PlanRender(const PlaybackEngine& engine, const RenderLength& length) {
  RenderPlan plan;
  if (!length.untilEnd) {
    if (length.seconds < kMinRenderSeconds || length.seconds > kMaxRenderSeconds)
      plan.status = RenderStatus::badLength;
    plan.songFrames = int64_t{length.seconds} * kOutputRate;
    return plan;
  }
  if (length.loops < 1 || length.loops > kMaxRenderLoops) {
    plan.status = RenderStatus::badLength;
    return plan;
  }
  const Song& song = engine.song;
  if (song.currentSubsong < 0 || size_t(song.currentSubsong) >= song.subsongs.size()) {
    plan.status = RenderStatus::noStart;
    return plan;
  }
  // The first row's tick comes when the running tick ends.
  const int64_t cap = int64_t{kRenderCapSeconds} * kOutputRate;
  const int64_t wait = engine.frameCountdown;
  SongLengthOptions options;
  options.loops = length.loops;
  options.tickFrames = engine.samplesPerTick;
  // The limit leaves out the wait already running, so wait plus song length stays within the cap;
  // if the wait alone exceeds the cap the limit is 0.
  options.frameLimit = std::max<int64_t>(cap - wait, 0);
  options.soloChannel = engine.soloChannel;
  plan.length = MeasureSongLength(song, song.currentSubsong, options);
  switch (plan.length.end) {
    case SongLength::End::noStart:
      plan.status = RenderStatus::noStart;
      return plan;
    case SongLength::End::loopNotFound:
      plan.status = RenderStatus::loopNotFound;
      return plan;
    case SongLength::End::never:
      plan.status = RenderStatus::neverEnds;
      return plan;
    // A song cut at the cap renders exactly the cap's frames and gets no echo tail.
    case SongLength::End::beyondLimit:
      plan.capped = true;
      plan.songFrames = cap;
      return plan;
    case SongLength::End::endPosition:
    case SongLength::End::loop:
      break;
  }
  // The running tick's wait comes before the song's first row, so it is added to the measured
  // length.
  plan.songFrames = wait + plan.length.frames;
  plan.tail = true;
  return plan;
}

// The braced list follows the declaration order of RenderStart's fields.
RenderStart RenderStart::Take(const PlaybackEngine& engine, const MixerState& mixer) {
  return {engine.frameCountdown, engine.samplesPerTick, engine.random, mixer.echoIndex,
          mixer.wavePhase,       mixer.fadeBuffer,      mixer.fadePos};
}

void RenderStart::Restore(PlaybackEngine& engine, MixerState& mixer) const {
  engine.frameCountdown = frameCountdown;
  engine.samplesPerTick = samplesPerTick;
  engine.random = random;
  mixer.echoIndex = echoIndex;
  mixer.wavePhase = wavePhase;
  mixer.fadeBuffer = fadeBuffer;
  mixer.fadePos = fadePos;
}

namespace {

// Chunks are mixed straight into the write buffer; on a big-endian machine the sink still gets
// the samples as numbers.
class ChunkWriter {
 public:
  // The buffer holds kChunksPerWrite chunks of interleaved samples: 2 × 22050 × 8 = 352800 values.
  ChunkWriter(const FrameSink& sink)
      : sink_(sink), samples_(size_t(2 * kRenderChunkFrames) * kChunksPerWrite) {}
  // Room for `frames` more frames (at most kRenderChunkFrames).
  int16_t* Next() { return samples_.data() + 2 * filled_; }
  // Writes only when asked or when another full chunk would no longer fit: after seven chunks
  // 154350 + 22050 = 176400 still fits, after the eighth the buffer goes out; returns the sink's
  // result.
  bool Add(int frames, bool flush) {
    filled_ += size_t(frames);
    if (!flush && filled_ + kRenderChunkFrames <= samples_.size() / 2) return true;
    return Flush();
  }
  // The frames count as written whether or not the sink succeeds; an empty buffer does not call
  // the sink and reports success.
  bool Flush() {
    const size_t n = filled_;
    filled_ = 0;
    written_ += int64_t(n);
    return n == 0 || sink_(samples_.data(), n);
  }
  int64_t Written() const { return written_; }

 private:
  const FrameSink& sink_;
  std::vector<int16_t> samples_;
  size_t filled_ = 0;  // frames
  int64_t written_ = 0;
};

// After the song's end only the echo lines sound; once they hold nothing and the crossfade is
// over, every later frame is silence.
bool FallenSilent(const PlaybackEngine& engine, const MixerState& mixer) {
  // Until the crossfade has run out the output cannot be taken as silent. Only the first `delay`
  // entries of each echo line are checked, the delay coming from the MIDI mix in MIDI module mode,
  // else from the Subsong, clamped to 1..kEchoLineLength.
  if (mixer.fadePos < kFadeSamples) return false;
  const Song& song = engine.song;
  int delay = engine.midiModuleMode ? engine.midiMix.midiEchoDelay
              : song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size()
                  ? song.CurrentSubsong().echoDelay
                  : kEchoLineLength;
  delay = std::clamp(delay, 1, kEchoLineLength);
  const auto quiet = [delay](const std::vector<int16_t>& line) {
    return std::all_of(line.begin(), line.begin() + delay, [](int16_t v) { return v == 0; });
  };
  return quiet(mixer.echoBufferLeft) && quiet(mixer.echoBufferRight);
}

}  // namespace

RenderResult RenderFrames(PlaybackEngine& engine, MixerState& mixer, const RenderPlan& plan,
                          const FrameSink& sink, const RenderProgress& progress) {
  RenderResult result;
  if (plan.status != RenderStatus::ok) {
    result.status = plan.status;
    return result;
  }
  StartSongPlay(engine, engine.song.currentSubsong);

  ChunkWriter out(sink);
  // Song chunks rounded up, plus one for the tail: 100000 frames of song give 5 + 1 = 6.
  const int chunks =
      int((plan.songFrames + kRenderChunkFrames - 1) / kRenderChunkFrames) + (plan.tail ? 1 : 0);
  int chunk = 0;
  for (int64_t left = plan.songFrames; left > 0 && result.status == RenderStatus::ok;) {
    const int n = int(std::min<int64_t>(left, kRenderChunkFrames));
    MixFramesInto(engine, mixer, n, out.Next());
    left -= n;
    // The last song chunk is flushed only without a tail; with one, the buffered frames go out
    // together with the tail's.
    if (!out.Add(n, left == 0 && !plan.tail)) result.status = RenderStatus::writeFailed;
    // Progress comes after each song chunk; false ends the loop with cancelled.
    if (result.status == RenderStatus::ok && progress && !progress(++chunk, chunks))
      result.status = RenderStatus::cancelled;
  }

  if (plan.tail && result.status == RenderStatus::ok) {
    // The tick that ends the song (or jumps back for the last time) runs first, with its
    // crossfade rendered ahead from the voices as they were; then the voices stop and the
    // crossfade takes them out within 50 frames while the echo rings on.
    MixFramesInto(engine, mixer, 1, out.Next());
    if (!out.Add(1, false)) result.status = RenderStatus::writeFailed;
    // After that frame the voices are reset and play stops, so the tail mixes only the crossfade
    // and the echo.
    ResetChannels(engine);
    engine.playing = false;
    // The tail is kept until the point after which it is silent.
    std::vector<int16_t> tail;
    // Ten seconds less the frame already written: 441000 − 1 = 440999. The tail goes into its own
    // vector because its length is known only after trimming.
    const int64_t most = int64_t{kMaxTailSeconds} * kOutputRate - 1;
    // Silence is checked before each chunk, so the tail can overrun it by up to a chunk; the trim
    // below removes that.
    for (int64_t done = 0; done < most && !FallenSilent(engine, mixer);) {
      const int n = int(std::min<int64_t>(most - done, kRenderChunkFrames));
      const size_t at = tail.size();
      tail.resize(at + size_t(2 * n));
      MixFramesInto(engine, mixer, n, tail.data() + at);
      done += n;
    }
    size_t end = tail.size();
    while (end >= 2 && tail[end - 1] == 0 && tail[end - 2] == 0) end -= 2;
    for (size_t at = 0; at < end && result.status == RenderStatus::ok; at += size_t(2 * kRenderChunkFrames)) {
      // `at` steps through samples, n counts frames, at most one chunk's worth.
      const size_t n = std::min(end - at, size_t(2 * kRenderChunkFrames)) / 2;
      std::copy_n(tail.data() + at, 2 * n, out.Next());
      if (!out.Add(int(n), false)) result.status = RenderStatus::writeFailed;
    }
    // Writes what is left in the buffer; the tail then counts as the one extra progress chunk.
    if (result.status == RenderStatus::ok && !out.Flush()) result.status = RenderStatus::writeFailed;
    if (result.status == RenderStatus::ok && progress && !progress(++chunk, chunks))
      result.status = RenderStatus::cancelled;
  }
  result.frames = out.Written();
  // Song play is stopped on every outcome, including a failed write or a cancel.
  StopRenderPlay(engine);
  return result;
}

RenderStatus RenderToWav(PlaybackEngine& engine, MixerState& mixer, int seconds, const WavSink& sink,
                         const RenderProgress& progress) {
  const RenderPlan plan = PlanRender(engine, RenderLength::Seconds(seconds));
  if (plan.status != RenderStatus::ok) return plan.status;
  const auto header = WavHeader(seconds);
  // On a failed header, starting and stopping play still leaves the position at the Subsong's
  // start, as after a full render.
  if (!sink(header.data(), header.size())) {
    StartSongPlay(engine, engine.song.currentSubsong);
    StopRenderPlay(engine);
    return RenderStatus::writeFailed;
  }
  // Turns the samples into little-endian bytes for the byte sink; the reference to `sink` is used
  // only during this call.
  const FrameSink frames = [&sink](const int16_t* samples, size_t n) {
    return WriteWavSamples(sink, samples, n);
  };
  return RenderFrames(engine, mixer, plan, frames, progress).status;
}

RenderStatus RenderCommand(PlaybackEngine& engine, MixerState& mixer, int seconds, const WavSink& sink,
                           const RenderProgress& progress) {
  // The lock is held for the whole render, and the channels and echo lines are cleared on both
  // sides of it.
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
  // StartMixer can change the tick countdown and tick length, so the values saved above are put
  // back and the running tick continues.
  own = std::make_unique<MixerState>();
  StartMixer(engine, *own);
  engine.frameCountdown = countdown;
  engine.samplesPerTick = tickFrames;
  return *own;
}

}  // namespace sonimox
