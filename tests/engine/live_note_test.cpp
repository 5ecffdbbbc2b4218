// Live notes: a note played between ticks sounds from its frame as if it had started on a tick,
// and a released voice fades to silence without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/mixer.h"
#include "engine/voice.h"
#include "model/effect_types.h"

namespace sonimox {
namespace {

// Everything of a voice that a tick moves on, and the engine's random source.
struct VoiceState {
  std::vector<int64_t> numbers;
  std::vector<double> filters;
  std::array<Wave, kWaves> waves;
  bool operator==(const VoiceState&) const = default;
};

VoiceState StateOf(const PlaybackEngine& engine, int c) {
  const ChannelState& ch = engine.channels[size_t(c)];
  VoiceState s;
  s.numbers = {ch.instrument,   ch.note,      ch.amPos,      ch.panPos,
               ch.fmPos,        ch.arpStep,   ch.freq,       ch.volume,
               ch.pan,          ch.bend,      ch.bendTarget, ch.bendSpeed,
               ch.fmDelayCount, ch.samplePos, ch.releasePos, engine.random.state};
  for (const EffectState& fx : ch.effectState) {
    s.numbers.insert(s.numbers.end(), {fx.position, fx.oscPos, fx.svfHigh, fx.svfBand, fx.svfLow});
    s.filters.insert(s.filters.end(), {fx.y1, fx.y2});
  }
  s.waves = ch.workWaves;
  return s;
}

// An Instrument whose every tick changes something: AM, pan and FM waves (FM after a delay), an
// arpeggio, and effects that draw random numbers, filter with memory and step through the wave.
void MakeBusyInstrument(Song& song) {
  Instrument& in = song.Instr(0);
  for (int w = 0; w < kWaves; ++w)
    for (int i = 0; i < kWavePoints; ++i)
      in.waves[size_t(w)][size_t(i)] = int16_t((i * (w + 3) * 97) % 65536 - 32768);
  in.resetWave.fill(1);
  in.waveform = 0;
  in.amWave = 2, in.amSpd = 5;
  in.panWave = 3, in.panSpd = 7;
  in.fmWave = 4, in.fmSpd = 3, in.fmDelay = 2;
  in.arpeggio = 1;
  in.effects[0] = {.destWave = 5, .type = int32_t(WaveEffectType::MetalNoise), .resetEffect = 1};
  in.effects[1] = {.destWave = 0,
                   .srcWave1 = 5,
                   .variable1 = 40,
                   .variable2 = 30,
                   .type = int32_t(WaveEffectType::Lowpass),
                   .resetEffect = 1};
  in.effects[2] = {.destWave = 6,
                   .srcWave1 = 6,
                   .oscWave = 7,
                   .variable1 = 90,
                   .variable2 = 20,
                   .oscSpeed = 9,
                   .type = int32_t(WaveEffectType::Filter),
                   .resetEffect = 1};
  in.effects[3] = {.destWave = 1, .fxSpeed = 3, .type = int32_t(WaveEffectType::Negate), .resetEffect = 1};
  song.arpeggioTables[16] = 0, song.arpeggioTables[17] = 4, song.arpeggioTables[18] = 7;
}

struct LiveNoteTest : ::testing::Test {
  Song song;
  PlaybackEngine engine{song};
  std::unique_ptr<MixerState> mixer = std::make_unique<MixerState>();

  LiveNoteTest() {
    NewSong(engine);
    MakeBusyInstrument(song);
    StartMixer(engine, *mixer);
    engine.channelsInUse = 2;
  }
};

// The reference: a note that starts on a tick, then the ticks after it.
std::vector<VoiceState> TickStartedNote(int ticks) {
  Song song;
  PlaybackEngine engine{song};
  NewSong(engine);
  MakeBusyInstrument(song);
  engine.channelsInUse = 2;
  NoteOn(engine, 1, 1, 40);
  std::vector<VoiceState> states;
  for (int t = 0; t < ticks; ++t) {
    EngineTick(engine);
    states.push_back(StateOf(engine, 1));
  }
  return states;
}

TEST_F(LiveNoteTest, ANoteBetweenTicksGetsItsOwnTickAtOnceAndThenContinuesAsATickStartedNote) {
  const std::vector<VoiceState> reference = TickStartedNote(12);
  engine.frameCountdown = 300;  // between ticks
  LiveNoteOn(engine, 1, 1, 40);
  std::vector<VoiceState> live{StateOf(engine, 1)};
  for (int t = 1; t < 12; ++t) {
    EngineTick(engine);
    live.push_back(StateOf(engine, 1));
  }
  for (size_t t = 0; t < live.size(); ++t) EXPECT_TRUE(live[t] == reference[t]) << "tick " << t;
  // The note's own tick is a real one: the voice has its pitch, its AM level and the effects' work.
  EXPECT_EQ(engine.channels[1].instrument, 0);
  EXPECT_NE(reference[0].numbers[6], 0);  // freq
}

// A tick falls due at the frame the note is played (the render stopped right before it): that
// tick updates the voice, once.
TEST_F(LiveNoteTest, WithATickDueAtTheNotesFrameOnlyThatTickUpdatesTheVoice) {
  const std::vector<VoiceState> reference = TickStartedNote(3);
  engine.frameCountdown = 100;
  MixFrames(engine, *mixer, 100);
  ASSERT_EQ(engine.frameCountdown, 0);
  LiveNoteOn(engine, 1, 1, 40);
  EXPECT_EQ(engine.channels[1].freq, 0);  // not yet updated
  MixFrames(engine, *mixer, 1);           // the tick runs first
  EXPECT_TRUE(StateOf(engine, 1) == reference[0]);
}

TEST_F(LiveNoteTest, NoUpdateForAnIgnoredNoteOrAChannelTheTicksSkip) {
  engine.frameCountdown = 300;
  // Instrument beyond the Song's count: ignored entirely, the sounding note runs on untouched.
  LiveNoteOn(engine, 1, 1, 40);
  const VoiceState before = StateOf(engine, 1);
  LiveNoteOn(engine, 1, 2, 50);
  EXPECT_TRUE(StateOf(engine, 1) == before);
  // Instrument 0 on a channel that never played: ignored.
  LiveNoteOn(engine, 0, 0, 50);
  EXPECT_EQ(engine.channels[0].instrument, -1);
  EXPECT_EQ(engine.channels[0].freq, 0);
  // A channel beyond the channels in use starts the note but, like the ticks, leaves it be.
  LiveNoteOn(engine, 5, 1, 50);
  EXPECT_EQ(engine.channels[5].instrument, 0);
  EXPECT_EQ(engine.channels[5].note, 50);
  EXPECT_EQ(engine.channels[5].freq, 0);
  EXPECT_EQ(engine.channels[5].amPos, 0);
}

// In the output: a live note on a silent channel sounds from its frame, at its pitch.
TEST_F(LiveNoteTest, TheOutputOscillatesFromTheNotesFrame) {
  Instrument& in = song.Instr(0);
  in = InstrumentTemplate();
  in.resetWave.fill(1);
  for (int i = 0; i < kWavePoints; ++i) in.waves[0][size_t(i)] = i < 128 ? 20000 : -20000;  // square
  engine.channelsInUse = 1;
  engine.frameCountdown = 600;
  MixFrames(engine, *mixer, 250);
  std::vector<int16_t> out(mixer->mixBuffer.begin(), mixer->mixBuffer.begin() + 500);
  LiveNoteOn(engine, 0, 1, 120);
  MixFrames(engine, *mixer, 300);  // frames 250..549, all before the next tick
  out.insert(out.end(), mixer->mixBuffer.begin(), mixer->mixBuffer.begin() + 600);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(out[size_t(2 * i)], 0) << i;
  EXPECT_NE(out[500], 0) << "the note's first frame";
  // A square wave at the note's frequency: the sign changes about every half period.
  const int period = kOutputRate * kWavePoints / engine.freqTable[0][120];
  int changes = 0;
  for (int i = 251; i < 550; ++i) changes += (out[size_t(2 * i)] > 0) != (out[size_t(2 * i - 2)] > 0);
  EXPECT_NEAR(changes, 2 * 300 / period, 1);
}

// The release ramp, for a wave voice and a sample voice holding a constant level.
struct ReleaseCase {
  const char* name;
  bool sample;
};
void PrintTo(const ReleaseCase& c, std::ostream* os) {
  *os << c.name;
}

class ReleaseTest : public LiveNoteTest, public ::testing::WithParamInterface<ReleaseCase> {
 protected:
  void SetUp() override {
    Instrument& in = song.Instr(0);
    in = InstrumentTemplate();
    in.resetWave.fill(1);
    in.waves[0].fill(16384);
    if (GetParam().sample) {
      in.sampleData.assign(50000, 16384);
      in.loopFlg = 1;
      in.startPoint = 0, in.loopPoint = 0, in.endPoint = 50000;
    }
    engine.channelsInUse = 1;
    song.CurrentSubsong().echo.fill(0);
  }
  std::vector<int> Render(int frames) {
    std::vector<int> out;
    while (frames > 0) {
      const int n = std::min(frames, 1000);
      MixFrames(engine, *mixer, n);
      for (int i = 0; i < n; ++i) out.push_back(mixer->mixBuffer[size_t(2 * i)]);
      frames -= n;
    }
    return out;
  }
};

TEST_P(ReleaseTest, AReleasedVoiceFadesToSilenceWithoutAStepAndStaysSilentUntilItsNextNote) {
  engine.frameCountdown = 2000;
  LiveNoteOn(engine, 0, 1, 60);
  const std::vector<int> held = Render(1900);  // the release starts 100 frames before a tick
  const int level = held.back();
  ASSERT_GT(level, 8000);
  ReleaseVoice(engine, 0);
  ReleaseVoice(engine, 0);  // a second release keeps the running ramp
  const std::vector<int> fade = Render(3000);
  int previous = level;
  for (int i = 0; i < kReleaseFrames; ++i) {
    ASSERT_LE(fade[size_t(i)], previous) << i;
    ASSERT_LE(previous - fade[size_t(i)], level / 128 + 1) << "a step at frame " << i;
    previous = fade[size_t(i)];
  }
  EXPECT_GT(fade[kReleaseFrames / 2], level / 3);
  for (size_t i = kReleaseFrames; i < fade.size(); ++i) ASSERT_EQ(fade[i], 0) << i;  // ticks ran meanwhile
  EXPECT_EQ(engine.channels[0].releasePos, kReleaseFrames);

  LiveNoteOn(engine, 0, 0, 60);  // the next note sounds again
  EXPECT_EQ(Render(10).back(), level);
}

TEST_P(ReleaseTest, ResettingTheChannelsEndsARelease) {
  LiveNoteOn(engine, 0, 1, 60);
  ReleaseVoice(engine, 0);
  ResetChannels(engine);
  EXPECT_EQ(engine.channels[0].releasePos, -1);
  ReleaseVoice(engine, 0);  // nothing to release on a channel without an instrument
  EXPECT_EQ(engine.channels[0].releasePos, -1);
}

INSTANTIATE_TEST_SUITE_P(Voices, ReleaseTest,
                         ::testing::Values(ReleaseCase{"wave", false}, ReleaseCase{"sample", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sonimox
