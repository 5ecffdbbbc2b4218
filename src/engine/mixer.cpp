// The mixer: segments between ticks, wave and sample voices with linear interpolation, dry and
// echo buses, the echo line, amplification, clipping and the crossfade after each tick.
#include "engine/mixer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "engine/mixer_kernels.h"
#include "engine/simd.h"
#include "engine/voice.h"

namespace sonimox {

namespace {

static_assert(kMixBufferFrames * 2 * sizeof(int16_t) == 88200);
static_assert(kEchoLineLength == 65536, "echoIndex is 16 bits: every index lies inside the line");

using mixing::Buses;
using mixing::kBlockFrames;
constexpr int32_t kVolumeStepsPerGain = 39;  // volume units (1/100 dB) per 1/256 of linear gain
constexpr int kCompareEvery = 8;             // segments between comparisons of a wave that keeps changing

enum class Source : uint8_t { silent, wave, sample };

// One voice's settings for a segment, derived once from its ChannelState.
struct VoiceMix {
  Source source = Source::silent;
  // Wave voices: each point with its interpolation partner (mixing::BuildPairs), and the wave
  // they were made from, so that an unchanged wave keeps them from segment to segment.
  alignas(64) std::array<uint32_t, mixing::kPairEntries> pairs;
  alignas(64) Wave pairsFrom;
  bool pairsMade = false;
  // A wave that changed since the segment before is likely to change again (effects rewrite it on
  // every tick): it is made again without comparing, and compared only every kCompareEvery
  // segments; `unchecked` counts the segments since.
  bool waveChanging = false;
  int unchecked = 0;
  uint16_t mask = 0xFFFF;  // wave phase mask, (wavelength * 256 - 1) in 16 bits
  uint16_t step = 0;       // source frames per output frame, 8.8 (wave) or 24.8 increment (sample)
  int32_t gL = 0, gR = 0;  // dry gains, 1/256, 16-bit values
  int32_t eL = 0, eR = 0;  // echo gains, 1/256, 16-bit values
  // Sample voices: frames, their count, and the 24.8 position, points and flags.
  const int16_t* frames = nullptr;
  int64_t frameCount = 0;
  int64_t pos = -1, loopPos = 0, endPos = 0;
  int16_t loopFlg = 0, bidirLoopFlg = 0, direction = 0;
  // Frames into the release ramp, -1 while the voice is not released (ChannelState::releasePos).
  int32_t releasePos = -1;

  bool Audible() const { return (gL | gR | eL | eR) != 0; }
  bool HasEcho() const { return (eL | eR) != 0; }
};

}  // namespace

struct mixing::Segment {
  int voices = 0;               // channels in use, 1..16
  bool wide = false;            // some gain beyond +-256
  int32_t amplification = 100;  // percent
  uint32_t delay = 1;           // echo delay in frames, at least 1
  std::array<VoiceMix, kChannels> voice{};
};

namespace {

using SegmentMix = mixing::Segment;

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void SetUpVoice(PlaybackEngine& engine, int c, int echoLevel, VoiceMix& v) {
  ChannelState& ch = engine.channels[size_t(c)];
  v.source = Source::silent;
  v.mask = 0xFFFF;
  v.frames = nullptr;
  const Song& song = engine.song;
  const bool hasInstrument = ch.instrument >= 0 && size_t(ch.instrument) < song.instruments.size() &&
                             song.instruments[size_t(ch.instrument)] != nullptr;
  if (hasInstrument && ch.sampleData != nullptr) {
    v.source = Source::sample;
    v.frames = ch.sampleData->data();
    v.frameCount = static_cast<int64_t>(ch.sampleData->size());
    v.pos = ch.samplePos;
    v.loopPos = ch.loopPos;
    v.endPos = ch.endPos;
    v.loopFlg = ch.loopFlg;
    v.bidirLoopFlg = ch.bidirLoopFlg;
    v.direction = ch.direction;
  } else if (hasInstrument) {
    const Instrument& instr = song.Instr(ch.instrument);
    // A wave number outside the 16 waves (only a damaged file has one) plays silence.
    if (instr.waveform >= 0 && instr.waveform < kWaves) {
      v.source = Source::wave;
      const Wave& wave = ch.workWaves[size_t(instr.waveform)];
      bool rebuild;
      if (!v.pairsMade) {
        rebuild = true;
      } else if (v.waveChanging && v.unchecked < kCompareEvery - 1) {
        rebuild = true;
        ++v.unchecked;
      } else {
        rebuild = wave != v.pairsFrom;
        v.waveChanging = rebuild;
        v.unchecked = 0;
      }
      if (rebuild) {
        mixing::BuildPairs(wave.data(), v.pairs.data());
        v.pairsMade = true;
        // Kept for the next comparison: the pairs always belong to pairsFrom when one is made.
        if (!v.waveChanging || v.unchecked == kCompareEvery - 1) v.pairsFrom = wave;
      }
    }
    v.mask = static_cast<uint16_t>(instr.wavelength * 256 - 1);
  }

  if (ch.freq < 10) ch.freq = 10;
  v.step = static_cast<uint16_t>(static_cast<int64_t>(ch.freq) * 256 / kOutputRate);

  const int64_t linear = std::min<int64_t>(FloorDiv(int64_t{ch.volume} + 10000, kVolumeStepsPerGain), 256);
  const int32_t p = ch.pan;
  const int32_t left = p > 0 ? 256 - p : 256;
  const int32_t right = p < 0 ? 256 + p : 256;
  v.gL = static_cast<int16_t>((linear * left) >> 8);
  v.gR = static_cast<int16_t>((linear * right) >> 8);
  v.eL = static_cast<int16_t>((echoLevel * v.gL) >> 8);
  v.eR = static_cast<int16_t>((echoLevel * v.gR) >> 8);
  v.releasePos = ch.releasePos;
  if (v.releasePos >= kReleaseFrames) v.gL = v.gR = v.eL = v.eR = 0;  // faded out
}

void SetUpSegment(PlaybackEngine& engine, SegmentMix& seg) {
  seg.voices = std::min(engine.channelsInUse, kChannels);
  seg.wide = false;
  const Song& song = engine.song;
  const bool haveSubsong = song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size();
  uint16_t delay = 32768;
  if (engine.midiModuleMode) {
    seg.amplification = engine.midiMix.midiAmplification;
    delay = engine.midiMix.midiEchoDelay;
  } else if (haveSubsong) {
    seg.amplification = song.CurrentSubsong().amplification;
    delay = song.CurrentSubsong().echoDelay;
  } else {
    seg.amplification = 100;
  }
  seg.delay = delay == 0 ? 1u : delay;  // a delay of 0 (damaged file) acts as 1
  for (int c = 0; c < seg.voices; ++c) {
    int echo = 0;
    if (engine.midiModuleMode)
      echo = engine.midiMix.midiChannelEcho[size_t(c)];
    else if (haveSubsong)
      echo = song.CurrentSubsong().echo[size_t(c)];
    VoiceMix& v = seg.voice[size_t(c)];
    SetUpVoice(engine, c, echo, v);
    for (int32_t g : {v.gL, v.gR, v.eL, v.eR}) seg.wide |= g < -256 || g > 256;
  }
}

template <bool kEcho>
void AddBuses(Buses& b, int i, int32_t x, const VoiceMix& v) {
  b.dryL[i] += (x * v.gL) >> 8;
  b.dryR[i] += (x * v.gR) >> 8;
  if constexpr (kEcho) {
    b.echoL[i] += (x * v.eL) >> 8;
    b.echoR[i] += (x * v.eR) >> 8;
  }
}

bool PowerOfTwoMask(uint32_t mask) {
  return ((mask + 1) & mask) == 0;
}

// The frame-by-frame recurrence of a wave voice: calls sink(i, x) with each frame's value. For a
// mask one less than a power of two it puts every frame where the closed form of the vector
// kernels puts it.
template <typename Sink>
void ForEachWaveValue(const VoiceMix& v, uint16_t& phase, int frames, Sink&& sink) {
  const uint32_t step = v.step;
  const uint32_t mask = v.mask;
  uint32_t p = phase;
  for (int i = 0; i < frames; ++i) {
    const int32_t f = static_cast<int32_t>(p & 255);
    const uint32_t pair = v.pairs[p >> 8];
    const int32_t a = static_cast<int16_t>(pair);
    const int32_t next = static_cast<int16_t>(pair >> 16);  // the next buffer entry, past the played length
    sink(i, ((next * f) >> 8) + ((a * (255 - f)) >> 8));
    p = (p + step) & mask;
  }
  phase = static_cast<uint16_t>(p);
}

// For a wave mask that is not one less than a power of two (only damaged data has one).
template <bool kEcho>
void AddWaveStepwise(const VoiceMix& v, uint16_t& phase, int frames, Buses& b) {
  ForEachWaveValue(v, phase, frames, [&](int i, int32_t x) { AddBuses<kEcho>(b, i, x, v); });
}

// Wavelengths 32 to 256: the phase of frame i in closed form, in vector lanes where the machine
// has them.
void AddWaveFast(const VoiceMix& v, uint16_t& phase, int frames, Buses& b) {
  if (frames <= 0) return;
  const mixing::WaveRun run{v.pairs.data(), phase, v.step, v.mask, v.gL, v.gR, v.eL, v.eR};
  switch (simd::MachineLevel()) {
#if SONIMOX_X86_SIMD
    case simd::Level::avx512:
      mixing::AddWaveAvx512(run, frames, v.HasEcho(), b);
      break;
    case simd::Level::avx2:
      mixing::AddWaveAvx2(run, frames, v.HasEcho(), b);
      break;
#endif
    default:
      mixing::AddWaveBaseline(run, frames, v.HasEcho(), b);
      break;
  }
  phase = static_cast<uint16_t>((phase + uint32_t(frames) * v.step) & v.mask);
}

void AdvanceWave(const VoiceMix& v, uint16_t& phase, int frames) {
  if (frames <= 0) return;
  if (PowerOfTwoMask(v.mask)) {
    phase = static_cast<uint16_t>((phase + uint32_t(frames) * v.step) & v.mask);
    return;
  }
  uint32_t p = phase;
  for (int i = 0; i < frames; ++i) p = (p + v.step) & v.mask;
  phase = static_cast<uint16_t>(p);
}

int32_t SampleFrame(const VoiceMix& v, int64_t index) {
  // Frames outside the buffer read 0, whatever the points say.
  return static_cast<uint64_t>(index) < static_cast<uint64_t>(v.frameCount) ? v.frames[index] : 0;
}

// A sample position is 24.8; -1 means the voice has finished. Frame by frame, as written: calls
// sink(i, x) with the value of each frame that sounds.
template <typename Sink>
void ForEachSampleValue(VoiceMix& v, int frames, Sink&& sink) {
  int64_t s = v.pos;
  const int64_t step = v.step;
  for (int i = 0; i < frames && s != -1; ++i) {
    const int32_t f = static_cast<int32_t>(s & 255);
    const int32_t a = SampleFrame(v, s >> 8);
    const int32_t next = SampleFrame(v, (s + 256) >> 8);
    sink(i, ((next * f) >> 8) + ((a * (255 - f)) >> 8));
    if (v.direction == 0) {
      s += step;
      if (s >= v.endPos) {
        if (!v.loopFlg) {
          s = -1;
        } else if (!v.bidirLoopFlg) {
          s = s - v.endPos + v.loopPos;
        } else {
          v.direction = 1;
          s -= step;
        }
      }
    } else {
      s -= step;
      if (s <= v.loopPos) {
        v.direction = 0;
        s += step;
      }
    }
  }
  v.pos = s;
}

template <bool kEcho>
void AddSampleStepwise(VoiceMix& v, int frames, Buses& b) {
  ForEachSampleValue(v, frames, [&](int i, int32_t x) { AddBuses<kEcho>(b, i, x, v); });
}

// Adds `count` frames of a stretch of evenly stepping positions, from `bus` on: the frames whose
// point and partner lie inside the sample in vector lanes, the rest (near and past the sample's
// end) one by one. `delta` is the signed step.
void AddSampleStretch(const VoiceMix& v, int64_t start, int64_t delta, int count, Buses& b, int bus) {
  const auto inside = [&](int64_t position) { return (position >> 8) + 1 < v.frameCount; };
  // The positions move monotonically: the frames inside form one piece, first or last.
  int lanes = 0;  // frames from the start (forward) or to the end (backward) that lie inside
  if (delta >= 0) {
    if (inside(start))
      lanes = delta == 0 ? count
                         : int(std::min<int64_t>(count, ((v.frameCount - 1) * 256 - 1 - start) / delta + 1));
  } else {
    const int64_t last = start + (count - 1) * delta;
    if (inside(start))
      lanes = count;
    else if (inside(last))
      lanes =
          count - int(std::min<int64_t>(count, (start - ((v.frameCount - 1) * 256 - 1) - 1) / -delta + 1));
  }
  const int from = delta >= 0 ? 0 : count - lanes;  // the frames inside: from .. from + lanes - 1
  // The vector lanes hold positions in 32 bits: the run counts them from the first frame it
  // touches, so that a sample of any length plays through them.
  const int64_t first = start + from * delta;
  const int64_t lowest = lanes > 0 ? std::min(first, first + (lanes - 1) * delta) >> 8 : 0;
  const mixing::SampleRun run{v.frames + lowest, first - lowest * 256, delta, v.gL, v.gR, v.eL, v.eR};
  if (lanes > 0) {
    switch (simd::MachineLevel()) {
#if SONIMOX_X86_SIMD
      case simd::Level::avx512:
        mixing::AddSampleRunAvx512(run, lanes, v.HasEcho(), b, bus + from);
        break;
      case simd::Level::avx2:
        mixing::AddSampleRunAvx2(run, lanes, v.HasEcho(), b, bus + from);
        break;
#endif
      default:
        mixing::AddSampleRunBaseline(run, lanes, v.HasEcho(), b, bus + from);
        break;
    }
  }
  // The frames outside read 0 for the points beyond the sample's end.
  for (int k = 0; k < count; ++k) {
    if (k >= from && k < from + lanes) continue;
    const int64_t s = start + k * delta;
    const int32_t f = static_cast<int32_t>(s & 255);
    const int32_t a = SampleFrame(v, s >> 8);
    const int32_t next = SampleFrame(v, (s + 256) >> 8);
    const int32_t x = ((next * f) >> 8) + ((a * (255 - f)) >> 8);
    if (v.HasEcho())
      AddBuses<true>(b, bus + k, x, v);
    else
      AddBuses<false>(b, bus + k, x, v);
  }
}

// The same in stretches: between two turns, loops or the end, positions step evenly, so a
// stretch's frames go to AddSampleStretch at once. Positions and the loop point at 0 or above
// (as every sound file gives them) keep a stretch clear of the -1 that marks the end.
template <bool kEcho>
void AddSample(VoiceMix& v, int frames, Buses& b) {
  if (v.pos < 0 || v.loopPos < 0) return AddSampleStepwise<kEcho>(v, frames, b);
  int64_t s = v.pos;
  const int64_t step = v.step;
  for (int i = 0; i < frames && s != -1;) {
    // Frames until the one after which the position reaches the end (forward) or the loop point
    // (backward): then it turns, loops or stops.
    int64_t untilEvent;
    if (v.direction == 0)
      untilEvent = s + step >= v.endPos ? 1 : step == 0 ? INT64_MAX : (v.endPos - s + step - 1) / step;
    else
      untilEvent = s - step <= v.loopPos ? 1 : step == 0 ? INT64_MAX : (s - v.loopPos + step - 1) / step;
    const int count = int(std::min<int64_t>(untilEvent, frames - i));
    const int64_t delta = v.direction == 0 ? step : -step;
    AddSampleStretch(v, s, delta, count, b, i);
    s += delta * count;
    i += count;
    if (count != untilEvent) break;
    if (v.direction == 0) {
      if (!v.loopFlg) {
        s = -1;
      } else if (!v.bidirLoopFlg) {
        s = s - v.endPos + v.loopPos;
      } else {
        v.direction = 1;
        s -= step;
      }
    } else {
      v.direction = 0;
      s += step;
    }
  }
  v.pos = s;
}

// A released voice: its gains fall by 1/256 of their value per frame, frame by frame, from its
// place in the ramp; once the ramp is done it only moves on (ForEach with nothing to add).
void AddReleasingVoice(VoiceMix& v, uint16_t& phase, int frames, Buses& b) {
  const int32_t start = v.releasePos;
  const auto add = [&](int i, int32_t x) {
    const int32_t left = kReleaseFrames - (start + i);  // the ramp's factor in 1/256
    if (left <= 0) return;
    b.dryL[i] += (x * ((v.gL * left) >> 8)) >> 8;
    b.dryR[i] += (x * ((v.gR * left) >> 8)) >> 8;
    b.echoL[i] += (x * ((v.eL * left) >> 8)) >> 8;
    b.echoR[i] += (x * ((v.eR * left) >> 8)) >> 8;
  };
  switch (v.source) {
    case Source::silent:
      AdvanceWave(v, phase, frames);
      break;
    case Source::wave:
      if (start >= kReleaseFrames)
        AdvanceWave(v, phase, frames);
      else
        ForEachWaveValue(v, phase, frames, add);
      break;
    case Source::sample:
      ForEachSampleValue(v, frames, add);
      break;
  }
  v.releasePos = std::min(start + frames, kReleaseFrames);
}

void AddVoice(VoiceMix& v, uint16_t& phase, int frames, Buses& b) {
  if (v.releasePos >= 0) return AddReleasingVoice(v, phase, frames, b);
  switch (v.source) {
    case Source::silent:
      AdvanceWave(v, phase, frames);
      break;
    case Source::wave:
      if (!v.Audible())
        AdvanceWave(v, phase, frames);
      else if (PowerOfTwoMask(v.mask))
        AddWaveFast(v, phase, frames, b);
      else if (v.HasEcho())
        AddWaveStepwise<true>(v, phase, frames, b);
      else
        AddWaveStepwise<false>(v, phase, frames, b);
      break;
    case Source::sample:
      if (v.HasEcho())
        AddSample<true>(v, frames, b);
      else
        AddSample<false>(v, frames, b);
      break;
  }
}

// Bus sums averaged over the channels in use (N, a constant so that the divisions become
// multiplications), mixed with the echo line, amplified and clipped, for a run of frames whose
// echo-line entries are contiguous. Wide: some gain lies beyond 256 (only damaged data gives one),
// so the amplification needs 64 bits.
// kWhole: the amplification is a whole multiple of 100 %, so A * v / 100 is exactly (A / 100) * v.
template <int N, bool kWide, bool kWhole>
SONIMOX_ALWAYS_INLINE void OutRunBody(const int32_t* __restrict dryL, const int32_t* __restrict dryR,
                                      const int16_t* __restrict lineL, const int16_t* __restrict lineR,
                                      int32_t amp, int frames, int16_t* __restrict out) {
  using Wide = std::conditional_t<kWide, int64_t, int32_t>;
  const int32_t times = amp / 100;
  for (int i = 0; i < frames; ++i) {
    const int32_t hl = (dryL[i] / N + lineL[i]) / 2, hr = (dryR[i] / N + lineR[i]) / 2;
    Wide l, r;
    if constexpr (kWhole) {
      l = Wide{times} * hl;
      r = Wide{times} * hr;
    } else {
      l = Wide{amp} * hl / 100;
      r = Wide{amp} * hr / 100;
    }
    l = l < -kClipLevel ? -kClipLevel : l > kClipLevel ? kClipLevel : l;
    r = r < -kClipLevel ? -kClipLevel : r > kClipLevel ? kClipLevel : r;
    out[2 * i] = static_cast<int16_t>(l);
    out[2 * i + 1] = static_cast<int16_t>(r);
  }
}

// Echo feedback for the same run: each pass through the line halves what it holds.
template <int N>
SONIMOX_ALWAYS_INLINE void FeedRunBody(const int32_t* __restrict echoL, const int32_t* __restrict echoR,
                                       int16_t* __restrict lineL, int16_t* __restrict lineR, int frames) {
  for (int i = 0; i < frames; ++i) {
    lineL[i] = static_cast<int16_t>((echoL[i] / N + lineL[i]) / 2);
    lineR[i] = static_cast<int16_t>((echoR[i] / N + lineR[i]) / 2);
  }
}

// The output stage built for each vector level (the loops vectorise as they stand).
struct OutputArgs {
  const int32_t* dryL;
  const int32_t* dryR;
  const int32_t* echoL;
  const int32_t* echoR;
  int16_t* lineL;
  int16_t* lineR;
  int32_t amp;
  int frames;
  int16_t* out;
};

template <int N, bool kWide, bool kFeed>
SONIMOX_ALWAYS_INLINE void OutputBody(const OutputArgs& a) {
  if (a.amp % 100 == 0)
    OutRunBody<N, kWide, true>(a.dryL, a.dryR, a.lineL, a.lineR, a.amp, a.frames, a.out);
  else
    OutRunBody<N, kWide, false>(a.dryL, a.dryR, a.lineL, a.lineR, a.amp, a.frames, a.out);
  if constexpr (kFeed) FeedRunBody<N>(a.echoL, a.echoR, a.lineL, a.lineR, a.frames);
}
template <int N, bool kWide, bool kFeed>
void OutputBaseline(const OutputArgs& a) {
  OutputBody<N, kWide, kFeed>(a);
}
#if SONIMOX_X86_SIMD
template <int N, bool kWide, bool kFeed>
SONIMOX_TARGET_AVX2 void OutputAvx2(const OutputArgs& a) {
  OutputBody<N, kWide, kFeed>(a);
}
template <int N, bool kWide, bool kFeed>
SONIMOX_TARGET_AVX512 void OutputAvx512(const OutputArgs& a) {
  OutputBody<N, kWide, kFeed>(a);
}
#endif
template <int N, bool kWide, bool kFeed>
void Output(simd::Level level, const OutputArgs& a) {
  switch (level) {
#if SONIMOX_X86_SIMD
    case simd::Level::avx512:
      return OutputAvx512<N, kWide, kFeed>(a);
    case simd::Level::avx2:
      return OutputAvx2<N, kWide, kFeed>(a);
#endif
    default:
      return OutputBaseline<N, kWide, kFeed>(a);
  }
}

// The first 50 frames after a tick glide from the frames rendered ahead (left, then right).
void Crossfade(MixerState& m, int16_t* out, int frames) {
  for (int j = 0; j < 2 * frames && m.fadePos < kFadeSamples; ++j) {
    const int32_t fp = m.fadePos;
    out[j] = static_cast<int16_t>(m.fadeBuffer[size_t(fp)] * (100 - fp) / 100 + out[j] * fp / 100);
    m.fadePos = static_cast<int16_t>(fp + 1);
  }
}

template <int N, bool kAhead>
void MixOut(MixerState& m, const Buses& b, int frames, const SegmentMix& seg, int16_t* out) {
  const simd::Level level = simd::MachineLevel();
  uint32_t k = m.echoIndex;
  int16_t* lineL = m.echoBufferLeft.data();
  int16_t* lineR = m.echoBufferRight.data();
  for (int i = 0; i < frames;) {
    // Frames up to the end of the delay; a position beyond it (the delay was shortened) goes alone.
    const int run = k < seg.delay ? std::min(frames - i, int(seg.delay - k)) : 1;
    const OutputArgs args{b.dryL + i, b.dryR + i,        b.echoL + i, b.echoR + i, lineL + k,
                          lineR + k,  seg.amplification, run,         out + 2 * i};
    if (seg.wide)
      Output<N, true, !kAhead>(level, args);
    else
      Output<N, false, !kAhead>(level, args);
    i += run;
    k = (k + uint32_t(run)) % seg.delay;
  }
  m.echoIndex = static_cast<uint16_t>(k);
  if constexpr (!kAhead) Crossfade(m, out, frames);
}

template <bool kAhead, int N = 1>
void MixOutFor(int n, MixerState& m, const Buses& b, int frames, const SegmentMix& seg, int16_t* out) {
  if constexpr (N < kChannels) {
    if (n != N) return MixOutFor<kAhead, N + 1>(n, m, b, frames, seg, out);
  }
  MixOut<N, kAhead>(m, b, frames, seg, out);
}

// Renders `frames` frames of the segment into `out`. The look-ahead (kAhead) runs on copies of
// the sample voices and neither crossfades nor writes the echo lines; the caller restores
// wavePhase and echoIndex afterwards.
template <bool kAhead>
void RenderFrames(MixerState& m, SegmentMix& seg, int frames, int16_t* out) {
  Buses buses;
  while (frames > 0) {
    const int block = std::min(frames, kBlockFrames);
    // The entries the voices add to: the block's frames rounded up to a vector's 16.
    const size_t used = size_t((block + 15) & ~15) * sizeof(int32_t);
    for (int32_t* bus : {buses.dryL, buses.dryR, buses.echoL, buses.echoR}) std::memset(bus, 0, used);
    for (int c = 0; c < seg.voices; ++c) AddVoice(seg.voice[size_t(c)], m.wavePhase[size_t(c)], block, buses);
    MixOutFor<kAhead>(seg.voices, m, buses, block, seg, out);
    out += 2 * block;
    frames -= block;
  }
}

// What the rendering moved on: sample positions and directions, and release ramps.
void StoreVoicePositions(PlaybackEngine& engine, const SegmentMix& seg) {
  for (int c = 0; c < seg.voices; ++c) {
    const VoiceMix& v = seg.voice[size_t(c)];
    ChannelState& ch = engine.channels[size_t(c)];
    if (v.releasePos >= 0) ch.releasePos = v.releasePos;
    if (v.source != Source::sample) continue;
    ch.samplePos = v.pos;
    ch.direction = v.direction;
  }
}

}  // namespace

namespace {

SONIMOX_ALWAYS_INLINE void PairsBody(const int16_t* __restrict wave, uint32_t* __restrict pairs) {
  for (int j = 0; j < kWavePoints - 1; ++j)
    pairs[j] = uint32_t(uint16_t(wave[j])) | uint32_t(uint16_t(wave[j + 1])) << 16;
  pairs[kWavePoints - 1] = uint32_t(uint16_t(wave[kWavePoints - 1])) | uint32_t(uint16_t(wave[0])) << 16;
  for (int j = kWavePoints; j < mixing::kPairEntries; ++j) pairs[j] = 0;
}
void PairsBaseline(const int16_t* wave, uint32_t* pairs) {
  PairsBody(wave, pairs);
}
#if SONIMOX_X86_SIMD
SONIMOX_TARGET_AVX2 void PairsAvx2(const int16_t* wave, uint32_t* pairs) {
  PairsBody(wave, pairs);
}
SONIMOX_TARGET_AVX512 void PairsAvx512(const int16_t* wave, uint32_t* pairs) {
  PairsBody(wave, pairs);
}
#endif

}  // namespace

void mixing::BuildPairs(const int16_t* wave, uint32_t* pairs) {
  switch (simd::MachineLevel()) {
#if SONIMOX_X86_SIMD
    case simd::Level::avx512:
      return PairsAvx512(wave, pairs);
    case simd::Level::avx2:
      return PairsAvx2(wave, pairs);
#endif
    default:
      return PairsBaseline(wave, pairs);
  }
}

void mixing::AddSampleRunBaseline(const SampleRun& run, int count, bool echo, Buses& b, int bus) {
  for (int k = 0; k < count; ++k) {
    const int64_t s = run.start + k * run.step;
    const int32_t f = static_cast<int32_t>(s & 255);
    const int32_t a = run.frames[s >> 8];
    const int32_t next = run.frames[(s >> 8) + 1];
    const int32_t x = ((next * f) >> 8) + ((a * (255 - f)) >> 8);
    b.dryL[bus + k] += (x * run.gL) >> 8;
    b.dryR[bus + k] += (x * run.gR) >> 8;
    if (echo) {
      b.echoL[bus + k] += (x * run.eL) >> 8;
      b.echoR[bus + k] += (x * run.eR) >> 8;
    }
  }
}

void mixing::AddWaveBaseline(const WaveRun& run, int frames, bool echo, Buses& b) {
  uint32_t q = run.phase;  // frame 0 as it stands
  for (int i = 0; i < frames; ++i) {
    if (i > 0) q = (run.phase + uint32_t(i) * run.step) & run.mask;
    const int32_t f = static_cast<int32_t>(q & 255);
    const uint32_t pair = run.pairs[q >> 8];
    const int32_t a = static_cast<int16_t>(pair);
    const int32_t next = static_cast<int16_t>(pair >> 16);
    const int32_t x = ((next * f) >> 8) + ((a * (255 - f)) >> 8);
    b.dryL[i] += (x * run.gL) >> 8;
    b.dryR[i] += (x * run.gR) >> 8;
    if (echo) {
      b.echoL[i] += (x * run.eL) >> 8;
      b.echoR[i] += (x * run.eR) >> 8;
    }
  }
}

MixerState::MixerState()
    : mixBuffer(size_t(2 * kMixBufferFrames), 0),
      echoBufferLeft(size_t(kEchoLineLength), 0),
      echoBufferRight(size_t(kEchoLineLength), 0),
      segment(std::make_unique<mixing::Segment>()) {}
MixerState::~MixerState() = default;
MixerState::MixerState(MixerState&&) noexcept = default;
MixerState& MixerState::operator=(MixerState&&) noexcept = default;

void ClearEchoLines(MixerState& mixer) {
  std::fill(mixer.echoBufferLeft.begin(), mixer.echoBufferLeft.end(), int16_t{0});
  std::fill(mixer.echoBufferRight.begin(), mixer.echoBufferRight.end(), int16_t{0});
}

void StartMixer(PlaybackEngine& engine, MixerState& mixer) {
  mixer.echoIndex = 0;
  BuildFrequencyTable(engine);
  mixer.wavePhase.fill(0);
  engine.frameCountdown = kDefaultTickFrames;
  const Song& song = engine.song;
  const bool hasSubsong = song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size();
  ApplyTempo(engine, hasSubsong ? song.CurrentSubsong().bpm : 0);  // tempo 0: the default tick
  ClearEchoLines(mixer);
}

void MixFrames(PlaybackEngine& engine, MixerState& m, int count) {
  MixFramesInto(engine, m, count, m.mixBuffer.data());
}

void MixFramesInto(PlaybackEngine& engine, MixerState& m, int count, int16_t* out) {
  count = std::clamp(count, 0, kMixBufferFrames);
  if (engine.channelsInUse <= 0) {
    std::fill(out, out + 2 * count, int16_t{0});
    return;
  }
  SegmentMix& seg = *m.segment;
  int remaining = count;
  while (remaining > 0) {
    int length;
    bool tick;
    if (engine.frameCountdown < remaining) {
      length = engine.frameCountdown;
      // A tick length of 0 would never let time advance; the tempo routines never give one.
      engine.frameCountdown = std::max<uint16_t>(engine.samplesPerTick, 1);
      tick = true;
    } else {
      length = remaining;
      engine.frameCountdown = static_cast<uint16_t>(engine.frameCountdown - remaining);
      tick = false;
    }
    SetUpSegment(engine, seg);
    if (seg.voices <= 0) {
      std::fill(out, out + 2 * remaining, int16_t{0});
      return;
    }
    RenderFrames<false>(m, seg, length, out);
    StoreVoicePositions(engine, seg);
    if (tick) {
      const auto phases = m.wavePhase;
      const uint16_t echoIndex = m.echoIndex;
      m.fadePos = 0;
      RenderFrames<true>(m, seg, kFadeFrames, m.fadeBuffer.data());  // seg's voice positions are copies
      m.wavePhase = phases;
      m.echoIndex = echoIndex;
      EngineTick(engine);
    }
    out += 2 * length;
    remaining -= length;
  }
}

}  // namespace sonimox
