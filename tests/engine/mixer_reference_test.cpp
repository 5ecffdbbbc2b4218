// The mixer against a plain frame-by-frame mixer written from its description, on random voices:
// every wavelength (damaged ones too), phases beyond the mask, gains of every sign and size, sample
// voices in every loop mode with positions and points inside and outside their frames, echo
// delays shorter than the echo index, crossfades in progress and ticks inside the calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "engine/mixer.h"

namespace sonimox {
namespace {

// ---- The reference: one frame at a time, every voice recomputed from its fields.

struct RefVoice {
  enum Kind { silent, wavePoints, sample } kind = silent;
  const Wave* wave = nullptr;
  uint32_t mask = 0xFFFF, step = 0;
  int32_t gL = 0, gR = 0, eL = 0, eR = 0;
  const std::vector<int16_t>* frames = nullptr;
  int64_t pos = 0, loopPos = 0, endPos = 0;
  int loopFlg = 0, bidir = 0, direction = 0;
};

// Rounds toward negative infinity rather than toward zero. For example, Floor(-1, 39) gives 0 - 1
// = -1, where -1 / 39 would give 0.
int64_t Floor(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Builds a voice from channel c. It is a sample voice only if the instrument index is valid and
// the channel has sample data; otherwise it is a wave voice if the waveform index is in range, and
// silent otherwise. It also writes a raised frequency back into the channel.
RefVoice SetUp(PlaybackEngine& e, int c, int echo) {
  ChannelState& ch = e.channels[size_t(c)];
  RefVoice v;
  const bool hasInstrument = ch.instrument >= 0 && size_t(ch.instrument) < e.song.instruments.size();
  if (hasInstrument && ch.sampleData != nullptr) {
    v.kind = RefVoice::sample;
    v.frames = ch.sampleData;
    v.pos = ch.samplePos, v.loopPos = ch.loopPos, v.endPos = ch.endPos;
    v.loopFlg = ch.loopFlg, v.bidir = ch.bidirLoopFlg, v.direction = ch.direction;
  } else if (hasInstrument) {
    const Instrument& instr = e.song.Instr(ch.instrument);
    if (instr.waveform >= 0 && instr.waveform < kWaves) {
      v.kind = RefVoice::wavePoints;
      v.wave = &ch.workWaves[size_t(instr.waveform)];
    }
    // The phase mask follows the wavelength. 32 points give 8191, so the phase wraps after 32
    // points. A wavelength of 0 becomes uint16(-1) = 65535, and 300 becomes 76799 truncated to
    // 11263.
    v.mask = uint16_t(instr.wavelength * 256 - 1);
  }
  // Stored back into the channel, so the per-channel frequency comparison after each call also
  // checks this raise.
  if (ch.freq < 10) ch.freq = 10;
  // The 8.8 step per output frame is truncated to 16 bits. For example, 22050 gives 128 and 100000
  // gives 580.
  v.step = uint16_t(int64_t{ch.freq} * 256 / 44100);
  // Volume 0 gives 10000 / 39 = 256 and -40 gives 255. Volumes below -10000 go negative: -30000
  // gives floor(-512.8) = -513, an inverted voice.
  const int64_t linear = std::min<int64_t>(Floor(int64_t{ch.volume} + 10000, 39), 256);
  // A positive pan lowers only the left side and a negative pan only the right. Pan 128 gives left
  // 128 and right 256.
  const int32_t left = ch.pan > 0 ? 256 - ch.pan : 256, right = ch.pan < 0 ? 256 + ch.pan : 256;
  v.gL = int16_t((linear * left) >> 8), v.gR = int16_t((linear * right) >> 8);
  // Echo sends scale the dry gains, so a send of 255 with gain 255 gives 254.
  v.eL = int16_t((echo * v.gL) >> 8), v.eR = int16_t((echo * v.gR) >> 8);
  return v;
}

// Any index before the data or past its end reads as 0.
int32_t Frame(const RefVoice& v, int64_t index) {
  return index >= 0 && index < int64_t(v.frames->size()) ? (*v.frames)[size_t(index)] : 0;
}

// One frame of voice v: its value, then its position moves on.
int32_t Step(RefVoice& v, uint16_t& phase) {
  // Silent voices also advance their phase, so they stay in step with the mixer's phases.
  if (v.kind != RefVoice::sample) {
    const uint32_t p = phase;
    int32_t x = 0;
    if (v.kind == RefVoice::wavePoints) {
      // The partner point wraps at 65536, not at the mask. With a short wavelength the last played
      // point therefore interpolates toward the entry just beyond it, while with 256 points it
      // interpolates toward point 0. At f = 0, a is weighted by 255/256 rather than 1.
      const int32_t f = int32_t(p & 255), a = (*v.wave)[p >> 8], b = (*v.wave)[((p + 256) & 65535) >> 8];
      x = ((b * f) >> 8) + ((a * (255 - f)) >> 8);
    }
    phase = uint16_t((p + v.step) & v.mask);
    return x;
  }
  int64_t& s = v.pos;
  // A position of -1 marks a stopped voice. It stays silent and never moves again.
  if (s == -1) return 0;
  // The shift floors negative positions, so they read as frame 0 of nothing, which is silence.
  const int32_t f = int32_t(s & 255), a = Frame(v, s >> 8), b = Frame(v, (s + 256) >> 8);
  const int32_t x = ((b * f) >> 8) + ((a * (255 - f)) >> 8);
  // On reaching the end point, a forward voice either stops or wraps, carrying its overshoot past
  // loopPos. A back-and-forth voice instead turns and undoes its step, so the turning frame sounds
  // twice. The backward branch turns at loopPos the same way.
  if (v.direction == 0) {
    s += v.step;
    if (s >= v.endPos) {
      if (!v.loopFlg)
        s = -1;
      else if (!v.bidir)
        s = s - v.endPos + v.loopPos;
      else
        v.direction = 1, s -= v.step;
    }
  } else {
    s -= v.step;
    if (s <= v.loopPos) v.direction = 0, s += v.step;
  }
  return x;
}

int32_t Clip(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, -32760, 32760));
}

// For each frame, every voice adds to the dry and echo sums, and each sum is averaged over all n
// voices, silent ones included. When ahead is set, the render makes no crossfade and no echo-line
// writes, but phases and echoIndex still move, so the caller must restore them.
void RenderRef(MixerState& m, std::vector<RefVoice>& voices, int amp, uint32_t delay, int frames,
               int16_t* out, bool ahead) {
  const int n = int(voices.size());
  for (int i = 0; i < frames; ++i) {
    int32_t dryL = 0, dryR = 0, echoL = 0, echoR = 0;
    for (int c = 0; c < n; ++c) {
      const int32_t x = Step(voices[size_t(c)], m.wavePhase[size_t(c)]);
      const RefVoice& v = voices[size_t(c)];
      dryL += (x * v.gL) >> 8, dryR += (x * v.gR) >> 8, echoL += (x * v.eL) >> 8, echoR += (x * v.eR) >> 8;
    }
    const uint32_t k = m.echoIndex;
    int16_t& lineL = m.echoBufferLeft[k];
    int16_t& lineR = m.echoBufferRight[k];
    // The dry mix is averaged with the echo line, scaled by the amplification in percent and
    // clipped. All divisions truncate toward zero.
    int32_t y[2] = {Clip(int64_t{amp} * ((dryL / n + lineL) / 2) / 100),
                    Clip(int64_t{amp} * ((dryR / n + lineR) / 2) / 100)};
    // Left and right each take one fadeBuffer entry, so fadePos counts interleaved samples. The
    // old frame fades out by (100 - fp) / 100 while the new one fades in by fp / 100.
    for (int side = 0; side < 2 && !ahead; ++side) {
      if (m.fadePos >= kFadeSamples) break;
      const int32_t fp = m.fadePos;
      y[side] = int16_t(m.fadeBuffer[size_t(fp)] * (100 - fp) / 100 + int16_t(y[side]) * fp / 100);
      m.fadePos = int16_t(fp + 1);
    }
    out[2 * i] = int16_t(y[0]);
    out[2 * i + 1] = int16_t(y[1]);
    if (!ahead) {
      lineL = int16_t((echoL / n + lineL) / 2);
      lineR = int16_t((echoR / n + lineR) / 2);
    }
    // delay is at least 1. An index already beyond the delay is used once and then falls back into
    // range through the modulo.
    m.echoIndex = uint16_t((k + 1) % delay);
  }
}

// The count is cut into segments that end at ticks. A tick runs only when the countdown is below
// the frames left, so a countdown equal to the call's length ticks with a zero-length segment at
// the start of the next call.
void ReferenceMixFrames(PlaybackEngine& e, MixerState& m, int count) {
  count = std::clamp(count, 0, kMixBufferFrames);
  int16_t* out = m.mixBuffer.data();
  if (e.channelsInUse <= 0) return std::fill(out, out + 2 * count, int16_t{0});
  for (int remaining = count; remaining > 0;) {
    int length;
    const bool tick = e.frameCountdown < remaining;
    if (tick) {
      length = e.frameCountdown;
      // The countdown is reset before EngineTick, so a tempo change made by this tick only sets
      // the length of the tick after it.
      e.frameCountdown = std::max<uint16_t>(e.samplesPerTick, 1);
    } else {
      length = remaining;
      e.frameCountdown = uint16_t(e.frameCountdown - remaining);
    }
    // Settings are read again for every segment, so changes made by the previous tick apply at
    // once.
    const Subsong& sub = e.song.CurrentSubsong();
    const int amp = e.midiModuleMode ? e.midiMix.midiAmplification : sub.amplification;
    const uint32_t d = e.midiModuleMode ? e.midiMix.midiEchoDelay : sub.echoDelay;
    const uint32_t delay = d == 0 ? 1 : d;
    std::vector<RefVoice> voices;
    for (int c = 0; c < std::min(e.channelsInUse, kChannels); ++c)
      voices.push_back(
          SetUp(e, c, e.midiModuleMode ? e.midiMix.midiChannelEcho[size_t(c)] : sub.echo[size_t(c)]));
    RenderRef(m, voices, amp, delay, length, out, false);
    for (size_t c = 0; c < voices.size(); ++c)
      if (voices[c].kind == RefVoice::sample) {
        // Only sample voices are written back, narrowed to the channel's field types. Wave phases
        // already live in the mixer.
        e.channels[c].samplePos = int32_t(voices[c].pos);
        e.channels[c].direction = int16_t(voices[c].direction);
      }
    if (tick) {
      // The frames after the tick are rendered ahead from the pre-tick voices and become the old
      // side of the crossfade. Phases and echoIndex are restored afterwards so that continuous
      // play is unaffected.
      const auto phases = m.wavePhase;
      const uint16_t echoIndex = m.echoIndex;
      m.fadePos = 0;
      RenderRef(m, voices, amp, delay, kFadeFrames, m.fadeBuffer.data(), true);
      m.wavePhase = phases;
      m.echoIndex = echoIndex;
      EngineTick(e);
    }
    out += 2 * length;
    remaining -= length;
  }
}

// ---- Random voices, the same twice from one seed.

struct Rig {
  Song song;
  // engine is built from song, which is why song must be declared first: members are initialised
  // in declaration order.
  PlaybackEngine engine{song};
  std::unique_ptr<MixerState> mixer = std::make_unique<MixerState>();
};

// The same seed always gives the same state, so the two rigs start identical. Lambda `in` draws
// inclusively from lo to hi.
void Randomise(Rig& rig, uint32_t seed) {
  std::mt19937 rng(seed);
  const auto in = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
  PlaybackEngine& e = rig.engine;
  NewSong(e);
  Song& song = rig.song;
  song.instruments.clear();
  for (int i = 0; i < 6; ++i) {
    auto instr = std::make_unique<Instrument>(InstrumentTemplate());
    const int16_t lengths[] = {32, 64, 128, 256, 256, 100, 0, 300};
    instr->wavelength = lengths[in(0, 7)];
    // Waveforms of 16 to 20 become silent voices in SetUp unless they fall below kWaves.
    instr->waveform = int16_t(in(0, 9) == 0 ? in(16, 20) : in(0, 15));
    // Only instruments 3 to 5 carry sample frames, from 1 to 3000 of them.
    if (i >= 3) {
      const int frames = in(1, 3000);
      for (int k = 0; k < frames; ++k) instr->sampleData.push_back(int16_t(rng()));
    }
    song.instruments.push_back(std::move(instr));
  }
  Subsong& sub = song.subsongs[0];
  for (uint8_t& echo : sub.echo) echo = uint8_t(in(0, 3) == 0 ? 0 : in(0, 255));
  const uint16_t delays[] = {0, 1, 3, 57, 2000, 11025, 60000, 65535};
  sub.echoDelay = delays[in(0, 7)];
  sub.amplification = int16_t(in(0, 1) ? 100 * in(1, 9) : in(20, 999));
  e.channelsInUse = in(1, 16);
  e.midiModuleMode = in(0, 5) == 0;
  for (int16_t& echo : e.midiMix.midiChannelEcho) echo = int16_t(in(0, 255));
  e.midiMix.midiEchoDelay = delays[in(0, 7)];
  e.midiMix.midiAmplification = int16_t(in(20, 999));
  e.samplesPerTick = uint16_t(in(0, 1) ? in(1, 300) : in(275, 2200));
  e.frameCountdown = uint16_t(in(0, 1) ? in(0, 500) : 65535);
  for (int c = 0; c < kChannels; ++c) {
    ChannelState& ch = e.channels[size_t(c)];
    // Both -1 and 6 fail the instrument check, which tests channels without an instrument.
    ch.instrument = in(0, 6) == 0 ? -1 : in(0, 6);  // 6: beyond the Instruments
    for (Wave& w : ch.workWaves)
      for (int16_t& p : w) p = int16_t(rng());
    const int freqs[] = {0, 9, 10, 300, 4000, 20000, 44100, 100000};
    ch.freq = in(0, 1) ? freqs[in(0, 7)] : in(10, 30000);
    ch.volume = in(0, 9) == 0 ? in(-30000, 30000) : in(-10000, 0);
    ch.pan = in(0, 9) == 0 ? in(-1000, 1000) : in(-256, 255);
    if (ch.instrument >= 3 && ch.instrument < 6 && in(0, 3) != 0) {
      const std::vector<int16_t>& frames = song.Instr(ch.instrument).sampleData;
      const int32_t length = int32_t(frames.size()) * 256;
      ch.sampleData = &frames;
      // Positions of -3 and -2 lie before the data, while -1 is a stopped voice. Loop points may
      // be negative and end points may lie past the data.
      ch.samplePos = in(0, 9) == 0 ? in(-3, -1) : in(0, length + 600);
      ch.loopPos = in(0, 9) == 0 ? -in(1, 500) : in(0, length);
      ch.endPos = in(0, 9) == 0 ? length + in(0, 2000) : in(ch.loopPos, length);
      ch.loopFlg = int16_t(in(0, 3) != 0);
      ch.bidirLoopFlg = int16_t(in(0, 1));
      ch.direction = int16_t(in(0, 3) == 0);
    }
  }
  MixerState& m = *rig.mixer;
  for (uint16_t& p : m.wavePhase) p = uint16_t(rng());
  // The echo index may lie far beyond the chosen delay.
  m.echoIndex = uint16_t(in(0, 1) ? in(0, 70) : in(0, 65535));
  for (int16_t& s : m.echoBufferLeft) s = int16_t(rng() % 2001) - 1000;
  for (int16_t& s : m.echoBufferRight) s = int16_t(rng() % 2001) - 1000;
  for (int16_t& s : m.fadeBuffer) s = int16_t(rng());
  // A crossfade may already be in progress at any point from 0 to 99.
  m.fadePos = int16_t(in(0, 3) == 0 ? 100 : in(0, 99));
}

// Runs 150 seeds with four calls each; the first call is short, so early ticks fall inside it.
// After every call the test compares the output, the whole mixer state, and each channel's
// position, direction and frequency.
TEST(MixerReference, RandomVoicesMixAsTheFrameByFrameDescriptionSays) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    Rig fast, plain;
    Randomise(fast, seed);
    Randomise(plain, seed);
    std::mt19937 rng(seed * 31);
    for (int call = 0; call < 4; ++call) {
      const int count = call == 0 ? int(rng() % 40) : int(rng() % 3000);
      MixFrames(fast.engine, *fast.mixer, count);
      ReferenceMixFrames(plain.engine, *plain.mixer, count);
      const MixerState& a = *fast.mixer;
      const MixerState& b = *plain.mixer;
      ASSERT_TRUE(std::equal(a.mixBuffer.begin(), a.mixBuffer.begin() + 2 * count, b.mixBuffer.begin()))
          << "seed " << seed << " call " << call;
      ASSERT_EQ(a.echoBufferLeft, b.echoBufferLeft) << "seed " << seed << " call " << call;
      ASSERT_EQ(a.echoBufferRight, b.echoBufferRight) << "seed " << seed << " call " << call;
      ASSERT_EQ(a.echoIndex, b.echoIndex) << "seed " << seed;
      ASSERT_EQ(a.wavePhase, b.wavePhase) << "seed " << seed;
      ASSERT_EQ(a.fadeBuffer, b.fadeBuffer) << "seed " << seed;
      ASSERT_EQ(a.fadePos, b.fadePos) << "seed " << seed;
      for (int c = 0; c < kChannels; ++c) {
        ASSERT_EQ(fast.engine.channels[size_t(c)].samplePos, plain.engine.channels[size_t(c)].samplePos)
            << "seed " << seed << " channel " << c;
        ASSERT_EQ(fast.engine.channels[size_t(c)].direction, plain.engine.channels[size_t(c)].direction);
        ASSERT_EQ(fast.engine.channels[size_t(c)].freq, plain.engine.channels[size_t(c)].freq);
      }
    }
  }
}

}  // namespace
}  // namespace sonimox
