// The mixer: segments between ticks, wave and sample voices with linear interpolation, dry and
// echo buses, the echo line, amplification, clipping and the crossfade after each tick.
#include "engine/mixer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "engine/voice.h"

namespace sonimox {

namespace {

static_assert(kMixBufferFrames * 2 * sizeof(int16_t) == 88200);
static_assert(kEchoLineLength == 65536, "echoIndex is 16 bits: every index lies inside the line");

constexpr int kBlockFrames = 256;  // frames summed per pass over the voices (buses stay in L1)
constexpr int32_t kVolumeStepsPerGain = 39;  // volume units (1/100 dB) per 1/256 of linear gain

const Wave kSilentWave{};

enum class Source : uint8_t { silent, wave, sample };

// One voice's settings for a segment, derived once from its ChannelState.
struct VoiceMix {
  Source source = Source::silent;
  const int16_t* wave = kSilentWave.data();  // 256 points
  // Point i in the low half and its interpolation partner, point (i + 1) & 255, in the high half:
  // one load gives both. Filled for sounding wave voices.
  alignas(32) std::array<uint32_t, kWavePoints> pairs;
  uint16_t mask = 0xFFFF;   // wave phase mask, (wavelength * 256 - 1) in 16 bits
  uint16_t step = 0;        // source frames per output frame, 8.8 (wave) or 24.8 increment (sample)
  int32_t gL = 0, gR = 0;   // dry gains, 1/256, 16-bit values
  int32_t eL = 0, eR = 0;   // echo gains, 1/256, 16-bit values
  // Sample voices: frames, their count, and the 24.8 position, points and flags.
  const int16_t* frames = nullptr;
  int64_t frameCount = 0;
  int64_t pos = -1, loopPos = 0, endPos = 0;
  int16_t loopFlg = 0, bidirLoopFlg = 0, direction = 0;

  bool Audible() const { return (gL | gR | eL | eR) != 0; }
  bool HasEcho() const { return (eL | eR) != 0; }
};

struct SegmentMix {
  int voices = 0;             // channels in use, 1..16
  bool wide = false;          // some gain beyond +-256
  int32_t amplification = 100;  // percent
  uint32_t delay = 1;         // echo delay in frames, at least 1
  std::array<VoiceMix, kChannels> voice{};
};

struct Buses {
  int32_t dryL[kBlockFrames];
  int32_t dryR[kBlockFrames];
  int32_t echoL[kBlockFrames];
  int32_t echoR[kBlockFrames];
};

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void SetUpVoice(PlaybackEngine& engine, int c, int echoLevel, VoiceMix& v) {
  ChannelState& ch = engine.channels[size_t(c)];
  v = VoiceMix{};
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
      v.wave = ch.workWaves[size_t(instr.waveform)].data();
      for (int i = 0; i < kWavePoints; ++i)
        v.pairs[size_t(i)] = uint16_t(v.wave[i]) | uint32_t(uint16_t(v.wave[(i + 1) & 255])) << 16;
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

template <bool kEcho>
void AddWave(const VoiceMix& v, uint16_t& phase, int frames, Buses& b) {
  const int16_t* w = v.wave;
  const uint32_t step = v.step;
  const uint32_t mask = v.mask;
  uint32_t p = phase;
  for (int i = 0; i < frames; ++i) {
    const int32_t f = static_cast<int32_t>(p & 255);
    const int32_t a = w[p >> 8];
    const int32_t next = w[((p >> 8) + 1) & 255];  // the next buffer entry, past the played length
    const int32_t x = ((next * f) >> 8) + ((a * (255 - f)) >> 8);
    AddBuses<kEcho>(b, i, x, v);
    p = (p + step) & mask;
  }
  phase = static_cast<uint16_t>(p);
}

// The wave loop for wavelengths of 32, 64, 128 or 256 points, whose phase mask is one less than a
// power of two: then the phase of frame i is (p + i * step) & mask in closed form, and the loop
// has no carried dependency, so the compiler vectorises it (with AVX2 where the machine has it).
// The first frame uses the phase as it stands (it may lie beyond the mask after a change of
// wavelength). Integer arithmetic throughout, so every variant gives the same result.
// Sanitizer builds go without the clones: their resolvers run before the sanitizer runtime starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define SONIMOX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SONIMOX_VECTOR_CLONES
#endif

inline int32_t Interpolate(const uint32_t* pairs, uint32_t q) {
  const int32_t f = static_cast<int32_t>(q & 255);
  const uint32_t pair = pairs[q >> 8];
  const int32_t a = static_cast<int32_t>(pair << 16) >> 16;
  const int32_t next = static_cast<int32_t>(pair) >> 16;
  return ((next * f) >> 8) + ((a * (255 - f)) >> 8);
}

SONIMOX_VECTOR_CLONES
void WaveKernelDry(const uint32_t* __restrict table, uint32_t p, uint32_t step, uint32_t mask, int frames,
                   int32_t gL, int32_t gR, int32_t* __restrict dryL, int32_t* __restrict dryR) {
  const int32_t x0 = Interpolate(table, p);
  dryL[0] += (x0 * gL) >> 8;
  dryR[0] += (x0 * gR) >> 8;
  for (int i = 1; i < frames; ++i) {
    const int32_t x = Interpolate(table, (p + uint32_t(i) * step) & mask);
    dryL[i] += (x * gL) >> 8;
    dryR[i] += (x * gR) >> 8;
  }
}

SONIMOX_VECTOR_CLONES
void WaveKernelEcho(const uint32_t* __restrict table, uint32_t p, uint32_t step, uint32_t mask, int frames,
                    int32_t gL, int32_t gR, int32_t eL, int32_t eR, int32_t* __restrict dryL,
                    int32_t* __restrict dryR, int32_t* __restrict echoL, int32_t* __restrict echoR) {
  const int32_t x0 = Interpolate(table, p);
  dryL[0] += (x0 * gL) >> 8;
  dryR[0] += (x0 * gR) >> 8;
  echoL[0] += (x0 * eL) >> 8;
  echoR[0] += (x0 * eR) >> 8;
  for (int i = 1; i < frames; ++i) {
    const int32_t x = Interpolate(table, (p + uint32_t(i) * step) & mask);
    dryL[i] += (x * gL) >> 8;
    dryR[i] += (x * gR) >> 8;
    echoL[i] += (x * eL) >> 8;
    echoR[i] += (x * eR) >> 8;
  }
}

bool PowerOfTwoMask(uint32_t mask) { return ((mask + 1) & mask) == 0; }

void AddWaveFast(const VoiceMix& v, uint16_t& phase, int frames, Buses& b) {
  if (frames <= 0) return;
  const uint32_t p = phase;
  if (v.HasEcho())
    WaveKernelEcho(v.pairs.data(), p, v.step, v.mask, frames, v.gL, v.gR, v.eL, v.eR, b.dryL, b.dryR, b.echoL,
                   b.echoR);
  else
    WaveKernelDry(v.pairs.data(), p, v.step, v.mask, frames, v.gL, v.gR, b.dryL, b.dryR);
  phase = static_cast<uint16_t>((p + uint32_t(frames) * v.step) & v.mask);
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

// A sample position is 24.8; -1 means the voice has finished.
template <bool kEcho>
void AddSample(VoiceMix& v, int frames, Buses& b) {
  int64_t s = v.pos;
  const int64_t step = v.step;
  for (int i = 0; i < frames && s != -1; ++i) {
    const int32_t f = static_cast<int32_t>(s & 255);
    const int32_t a = SampleFrame(v, s >> 8);
    const int32_t next = SampleFrame(v, (s + 256) >> 8);
    const int32_t x = ((next * f) >> 8) + ((a * (255 - f)) >> 8);
    AddBuses<kEcho>(b, i, x, v);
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

void AddVoice(VoiceMix& v, uint16_t& phase, int frames, Buses& b) {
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
        AddWave<true>(v, phase, frames, b);
      else
        AddWave<false>(v, phase, frames, b);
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
template <int N, bool kWide>
SONIMOX_VECTOR_CLONES void OutRun(const int32_t* __restrict dryL, const int32_t* __restrict dryR,
                                  const int16_t* __restrict lineL, const int16_t* __restrict lineR, int32_t amp,
                                  int frames, int16_t* __restrict out) {
  using Wide = std::conditional_t<kWide, int64_t, int32_t>;
  for (int i = 0; i < frames; ++i) {
    Wide l = Wide{amp} * ((dryL[i] / N + lineL[i]) / 2) / 100;
    Wide r = Wide{amp} * ((dryR[i] / N + lineR[i]) / 2) / 100;
    l = l < -kClipLevel ? -kClipLevel : l > kClipLevel ? kClipLevel : l;
    r = r < -kClipLevel ? -kClipLevel : r > kClipLevel ? kClipLevel : r;
    out[2 * i] = static_cast<int16_t>(l);
    out[2 * i + 1] = static_cast<int16_t>(r);
  }
}

// Echo feedback for the same run: each pass through the line halves what it holds.
template <int N>
SONIMOX_VECTOR_CLONES void FeedRun(const int32_t* __restrict echoL, const int32_t* __restrict echoR,
                                   int16_t* __restrict lineL, int16_t* __restrict lineR, int frames) {
  for (int i = 0; i < frames; ++i) {
    lineL[i] = static_cast<int16_t>((echoL[i] / N + lineL[i]) / 2);
    lineR[i] = static_cast<int16_t>((echoR[i] / N + lineR[i]) / 2);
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
  uint32_t k = m.echoIndex;
  int16_t* lineL = m.echoBufferLeft.data();
  int16_t* lineR = m.echoBufferRight.data();
  for (int i = 0; i < frames;) {
    // Frames up to the end of the delay; a position beyond it (the delay was shortened) goes alone.
    const int run = k < seg.delay ? std::min(frames - i, int(seg.delay - k)) : 1;
    if (seg.wide)
      OutRun<N, true>(b.dryL + i, b.dryR + i, lineL + k, lineR + k, seg.amplification, run, out + 2 * i);
    else
      OutRun<N, false>(b.dryL + i, b.dryR + i, lineL + k, lineR + k, seg.amplification, run, out + 2 * i);
    if constexpr (!kAhead) FeedRun<N>(b.echoL + i, b.echoR + i, lineL + k, lineR + k, run);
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
    std::memset(&buses, 0, sizeof buses);
    for (int c = 0; c < seg.voices; ++c) AddVoice(seg.voice[size_t(c)], m.wavePhase[size_t(c)], block, buses);
    MixOutFor<kAhead>(seg.voices, m, buses, block, seg, out);
    out += 2 * block;
    frames -= block;
  }
}

void StoreSamplePositions(PlaybackEngine& engine, const SegmentMix& seg) {
  for (int c = 0; c < seg.voices; ++c) {
    const VoiceMix& v = seg.voice[size_t(c)];
    if (v.source != Source::sample) continue;
    ChannelState& ch = engine.channels[size_t(c)];
    ch.samplePos = v.pos;
    ch.direction = v.direction;
  }
}

}  // namespace

MixerState::MixerState()
    : mixBuffer(size_t(2 * kMixBufferFrames), 0),
      echoBufferLeft(size_t(kEchoLineLength), 0),
      echoBufferRight(size_t(kEchoLineLength), 0) {}

void ClearEchoLines(MixerState& mixer) {
  std::fill(mixer.echoBufferLeft.begin(), mixer.echoBufferLeft.end(), int16_t{0});
  std::fill(mixer.echoBufferRight.begin(), mixer.echoBufferRight.end(), int16_t{0});
}

void StartMixer(PlaybackEngine& engine, MixerState& mixer) {
  mixer.echoIndex = 0;
  BuildFrequencyTable(engine);
  mixer.wavePhase.fill(0);
  engine.frameCountdown = kDefaultTickFrames;
  engine.samplesPerTick = kDefaultTickFrames;
  const Song& song = engine.song;
  if (song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size() &&
      song.CurrentSubsong().bpm != 0)
    engine.samplesPerTick = SamplesPerTick(song.CurrentSubsong().bpm);
  ClearEchoLines(mixer);
}

void MixFrames(PlaybackEngine& engine, MixerState& m, int count) {
  count = std::clamp(count, 0, kMixBufferFrames);
  int16_t* out = m.mixBuffer.data();
  if (engine.channelsInUse <= 0) {
    std::fill(out, out + 2 * count, int16_t{0});
    return;
  }
  SegmentMix seg;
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
    StoreSamplePositions(engine, seg);
    if (tick) {
      const auto phases = m.wavePhase;
      const uint16_t echoIndex = m.echoIndex;
      m.fadePos = 0;
      RenderFrames<true>(m, seg, kFadeFrames, m.fadeBuffer.data());  // seg's sample voices are copies
      m.wavePhase = phases;
      m.echoIndex = echoIndex;
      EngineTick(engine);
    }
    out += 2 * length;
    remaining -= length;
  }
}

}  // namespace sonimox
