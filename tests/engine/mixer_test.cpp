// The mixer: voices, buses, echo, amplification, clipping, crossfade and tick scheduling.
#include "engine/mixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sonimox {
namespace {

constexpr int kNoTick = 65535;  // a frame countdown that no test reaches

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NewSong(engine);
    StartMixer(engine, *mixer);
    engine.channelsInUse = 1;
    engine.frameCountdown = kNoTick;
  }

  // Channel c plays wave 0 of Instrument 0, standing still on point 0 (step 0).
  ChannelState& WaveVoice(int c, int16_t value, int volume = -40) {
    Instrument& instr = song.Instr(0);
    ChannelState& ch = engine.channels[size_t(c)];
    ch.instrument = 0;
    ch.workWaves[size_t(instr.waveform)].fill(value);
    ch.freq = 10;
    ch.volume = volume;
    ch.pan = 0;
    return ch;
  }

  // Channel 0 plays `frames` at full gain (volume 0), one frame per output frame unless `freq`
  // says otherwise: a frame value of 512k comes out as 255k.
  ChannelState& SampleVoice(const std::vector<int16_t>& frames, int32_t startPos, int32_t loopPos, int32_t endPos,
                            int16_t loop, int16_t bidir, int freq = kOutputRate) {
    sample = frames;
    ChannelState& ch = engine.channels[0];
    ch.instrument = 0;
    ch.sampleData = &sample;
    ch.samplePos = startPos;
    ch.loopPos = loopPos;
    ch.endPos = endPos;
    ch.loopFlg = loop;
    ch.bidirLoopFlg = bidir;
    ch.direction = 0;
    ch.freq = freq;
    ch.volume = 0;
    ch.pan = 0;
    return ch;
  }

  int16_t Left(int frame) const { return mixer->mixBuffer[size_t(2 * frame)]; }
  int16_t Right(int frame) const { return mixer->mixBuffer[size_t(2 * frame + 1)]; }
  std::vector<int16_t> Lefts(int count) const {
    std::vector<int16_t> v;
    for (int i = 0; i < count; ++i) v.push_back(Left(i));
    return v;
  }

  Song song;
  PlaybackEngine engine{song};
  std::unique_ptr<MixerState> mixer = std::make_unique<MixerState>();
  std::vector<int16_t> sample;
};

TEST_F(MixerTest, ChannelWithoutInstrumentIsSilent) {
  std::fill(mixer->mixBuffer.begin(), mixer->mixBuffer.end(), int16_t{77});
  engine.frameCountdown = 100;  // ticks pass too
  MixFrames(engine, *mixer, 5000);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(Left(i) | Right(i), 0) << i;
}

TEST_F(MixerTest, NoChannelsInUseWritesSilenceAndRunsNoTick) {
  WaveVoice(0, 32767);
  engine.channelsInUse = 0;
  engine.frameCountdown = 10;
  std::fill(mixer->mixBuffer.begin(), mixer->mixBuffer.end(), int16_t{77});
  MixFrames(engine, *mixer, 300);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Left(i) | Right(i), 0) << i;
  EXPECT_EQ(engine.frameCountdown, 10);
}

TEST_F(MixerTest, OutputLevelsAveragingAndClipping) {
  struct Case {
    int16_t point;
    int volume;
    int channels;
    int16_t amplification;
    int16_t expected;
  };
  const Case cases[] = {
      {32767, -40, 1, 100, 16255},    // full scale at full modulated volume: half scale less 255/256 twice
      {32767, 0, 1, 100, 16319},      // volume 0 gives gain 256
      {32767, -40, 2, 100, 8127},     // averaged over the channels in use, silent ones included
      {32767, -40, 1, 200, 32510},    // amplification in percent
      {32767, -40, 1, 999, 32760},    // clipped at +32760, not 32767
      {-32768, -40, 1, 999, -32760},  // and at -32760
      {-32768, -40, 1, 100, -16256},  // divisions truncate toward zero
      {32767, -10000, 1, 100, 0},
      {32767, -9962, 1, 100, 0},      // (38 / 39) rounds down to gain 0
      // A volume below -10000 (only damaged data gives one) makes a negative gain: an inverted
      // voice, still clipped.
      {32767, -30000, 1, 100, ((32639 * -513) >> 8) / 2},
      {32767, -30000, 1, 999, -32760},
  };
  for (const Case& c : cases) {
    SetUp();
    WaveVoice(0, c.point, c.volume);
    engine.channelsInUse = c.channels;
    song.CurrentSubsong().amplification = c.amplification;
    MixFrames(engine, *mixer, 10);
    EXPECT_EQ(Left(9), c.expected) << c.point << " vol " << c.volume << " amp " << c.amplification;
    EXPECT_EQ(Right(9), c.expected);
  }
}

TEST_F(MixerTest, PanoramaGains) {
  WaveVoice(0, 32767).pan = 255;
  MixFrames(engine, *mixer, 4);
  EXPECT_EQ(Left(3), 0);  // left gain (255 * 1) >> 8 = 0
  EXPECT_EQ(Right(3), 16255);

  engine.channels[0].pan = -256;
  MixFrames(engine, *mixer, 4);
  EXPECT_EQ(Left(3), 16255);
  EXPECT_EQ(Right(3), 0);

  engine.channels[0].pan = 128;  // left 128/256
  MixFrames(engine, *mixer, 4);
  EXPECT_EQ(Left(3), (((32639 * ((255 * 128) >> 8)) >> 8)) / 2);
  EXPECT_EQ(Right(3), 16255);
}

TEST_F(MixerTest, FrequencyBelowTenIsRaisedAndStoredBack) {
  WaveVoice(0, 100).freq = -5;
  engine.channels[1].freq = 3;  // not in use: untouched
  MixFrames(engine, *mixer, 1);
  EXPECT_EQ(engine.channels[0].freq, 10);
  EXPECT_EQ(engine.channels[1].freq, 3);
}

TEST_F(MixerTest, ShortWavelengthInterpolatesPastThePlayedLengthAndWraps) {
  ChannelState& ch = WaveVoice(0, 0, 0);
  for (int i = 0; i < kWavePoints; ++i) ch.workWaves[0][size_t(i)] = static_cast<int16_t>(100 * i);
  ch.freq = 22050;  // step 128: two frames per point
  song.Instr(0).wavelength = 32;
  MixFrames(engine, *mixer, 66);
  // Frame 63 is halfway between point 31 and point 32, the entry beyond the 32 played.
  EXPECT_EQ(Left(63), (((3200 * 128) >> 8) + ((3100 * 127) >> 8)) / 2);
  EXPECT_EQ(Left(64), 0);  // wrapped to point 0
  EXPECT_EQ(Left(65), ((100 * 128) >> 8) / 2);
  EXPECT_EQ(mixer->wavePhase[0], 2 * 128);

  // With 256 points the last point interpolates towards point 0.
  SetUp();
  ChannelState& full = WaveVoice(0, 0, 0);
  for (int i = 0; i < kWavePoints; ++i) full.workWaves[0][size_t(i)] = static_cast<int16_t>(100 * i);
  full.freq = 22050;
  mixer->wavePhase[0] = 255 * 256;
  MixFrames(engine, *mixer, 3);
  EXPECT_EQ(Left(0), ((25500 * 255) >> 8) / 2);
  EXPECT_EQ(Left(1), ((25500 * 127) >> 8) / 2);  // partner is point 0 = 0
  EXPECT_EQ(Left(2), 0);
}

TEST_F(MixerTest, SampleVoicesStepForwardLoopTurnAndStop) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 8; ++i) ramp.push_back(static_cast<int16_t>(512 * i));
  auto levels = [](std::initializer_list<int> frames) {
    std::vector<int16_t> v;
    for (int f : frames) v.push_back(static_cast<int16_t>(255 * f));
    return v;
  };

  // Without loop: plays to the end point, stops for good (-1) and stays silent.
  SampleVoice(ramp, 0, 0, 4 * 256, 0, 0);
  MixFrames(engine, *mixer, 8);
  EXPECT_EQ(Lefts(8), levels({0, 1, 2, 3, 0, 0, 0, 0}));
  EXPECT_EQ(engine.channels[0].samplePos, -1);
  MixFrames(engine, *mixer, 100);
  EXPECT_EQ(Lefts(100), std::vector<int16_t>(100, 0));

  // Forward loop from 2 to 5.
  SampleVoice(ramp, 0, 2 * 256, 5 * 256, 1, 0);
  MixFrames(engine, *mixer, 10);
  EXPECT_EQ(Lefts(10), levels({0, 1, 2, 3, 4, 2, 3, 4, 2, 3}));

  // Back and forth: each turn repeats the frame it turns on once.
  SampleVoice(ramp, 0, 2 * 256, 5 * 256, 1, 1);
  MixFrames(engine, *mixer, 13);
  EXPECT_EQ(Lefts(13), levels({0, 1, 2, 3, 4, 4, 3, 3, 4, 4, 3, 3, 4}));
  EXPECT_EQ(engine.channels[0].direction, 1);  // turned again at the end point
  EXPECT_EQ(engine.channels[0].samplePos, 4 * 256);
}

TEST_F(MixerTest, SampleReadsOutsideTheBufferGiveZero) {
  // Half speed: the last frame's partner lies beyond the buffer and reads 0.
  SampleVoice({512, 1024}, 0, 0, 2 * 256, 0, 0, 22050);
  MixFrames(engine, *mixer, 5);
  EXPECT_EQ(Lefts(5), (std::vector<int16_t>{255, (512 + 254) / 2, 510, ((1024 * 127) >> 8) / 2, 0}));

  // Points beyond the data and positions before it read 0 too.
  SampleVoice({512, 1024}, -2 * 256, 0, 1000 * 256, 0, 0);
  MixFrames(engine, *mixer, 6);
  EXPECT_EQ(Lefts(6), (std::vector<int16_t>{0, 0, 255, 510, 0, 0}));
}

TEST_F(MixerTest, EchoLinesHalveOnEveryPass) {
  Subsong& sub = song.CurrentSubsong();
  sub.echoDelay = 2000;
  mixer->echoBufferLeft[0] = 1000;
  mixer->echoBufferRight[0] = -1000;
  MixFrames(engine, *mixer, 22050);
  const int16_t left[] = {500, 250, 125, 62, 31, 15, 7, 3, 1, 0, 0};
  for (int pass = 0; pass < 11; ++pass) {
    EXPECT_EQ(Left(2000 * pass), left[pass]) << pass;
    EXPECT_EQ(Right(2000 * pass), -left[pass]) << pass;
    EXPECT_EQ(Left(2000 * pass + 1), 0);
  }
  EXPECT_EQ(mixer->echoIndex, 22050 % 2000);
}

TEST_F(MixerTest, EchoSendFeedsTheDelayLine) {
  song.CurrentSubsong().echoDelay = 2000;
  song.CurrentSubsong().echo[0] = 255;
  WaveVoice(0, 32767);
  MixFrames(engine, *mixer, 4001);
  // dry 32511, echo send (255 * 255) >> 8 = 254 gives 32384
  EXPECT_EQ(Left(0), 16255);
  EXPECT_EQ(Left(1999), 16255);
  EXPECT_EQ(mixer->echoBufferLeft[1], (32384 + 16192) / 2);  // second pass already written
  EXPECT_EQ(Left(2000), (32511 + 16192) / 2);
  EXPECT_EQ(Left(4000), (32511 + 24288) / 2);
  EXPECT_EQ(Right(4000), Left(4000));
}

TEST_F(MixerTest, EchoDelayZeroActsAsOne) {
  song.CurrentSubsong().echoDelay = 0;
  mixer->echoBufferLeft[0] = 1000;
  MixFrames(engine, *mixer, 4);
  EXPECT_EQ(Lefts(4), (std::vector<int16_t>{500, 250, 125, 62}));
  EXPECT_EQ(mixer->echoIndex, 0);
}

TEST_F(MixerTest, MidiModuleModeTakesItsOwnEchoDelayAndAmplification) {
  Subsong& sub = song.CurrentSubsong();
  sub.echo[0] = 0;
  sub.echoDelay = 30000;
  sub.amplification = 100;
  engine.midiModuleMode = true;
  engine.midiMix.midiChannelEcho[0] = 255;
  engine.midiMix.midiEchoDelay = 2000;
  engine.midiMix.midiAmplification = 200;
  WaveVoice(0, 16384);
  MixFrames(engine, *mixer, 2001);
  EXPECT_EQ(Left(0), 2 * ((((16384 * 255) >> 8) * 255 >> 8) / 2));
  EXPECT_GT(Left(2000), Left(0));  // the echo came back after the module's delay
  EXPECT_NE(mixer->echoBufferLeft[0], 0);

  engine.midiModuleMode = false;  // back to the Subsong's settings: amplification 100, no send
  const int line = mixer->echoBufferLeft[1];
  MixFrames(engine, *mixer, 1);
  EXPECT_EQ(Left(0), (16256 + line) / 2);
  EXPECT_EQ(mixer->echoBufferLeft[1], line / 2);
}

TEST_F(MixerTest, TickCrossfadesFromTheFramesRenderedAhead) {
  ASSERT_TRUE(StartSongPlay(engine, 0));
  engine.channelsInUse = 1;
  WaveVoice(0, 32767);
  engine.frameCountdown = 100;
  int ticks = 0;
  engine.onTriggerCell = [&](int channel, const PatternCell&) {
    if (channel != 0) return;
    ++ticks;
    engine.channels[0].volume = -10000;  // the new tick silences the voice
    song.Instr(0).masterVolume = 0;
  };
  MixFrames(engine, *mixer, 200);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(Left(99), 16255);
  for (int i = 0; i < kFadeFrames; ++i) {
    ASSERT_EQ(Left(100 + i), 16255 * (100 - 2 * i) / 100) << i;
    ASSERT_EQ(Right(100 + i), 16255 * (100 - 2 * i - 1) / 100) << i;
  }
  EXPECT_EQ(Left(150), 0);
  EXPECT_EQ(mixer->fadePos, kFadeSamples);
}

TEST_F(MixerTest, RenderingAheadLeavesPhaseEchoAndSamplesAsContinuousPlayWould) {
  song.CurrentSubsong().echoDelay = 3000;
  song.CurrentSubsong().echo[0] = 200;
  engine.channelsInUse = 2;
  engine.channels[1].freq = 1000;  // a channel without instrument still steps its phase: 5 per frame
  ChannelState& ch = SampleVoice(std::vector<int16_t>(4000, 1000), 0, 0, 4000 * 256, 1, 0, 22050);
  // Keep the frequency at 22050 through the ticks' modulation too: note 0 (262) minus an FM wave
  // of -21788 everywhere.
  song.Instr(0).fmWave = 1;
  ch.workWaves[0].fill(-21788);
  ch.note = 0;
  ch.fmDelayCount = 0;
  engine.frameCountdown = 300;
  engine.samplesPerTick = 300;
  MixFrames(engine, *mixer, 1000);  // ticks at 300, 600, 900
  EXPECT_EQ(mixer->wavePhase[1], 1000 * 5);
  EXPECT_EQ(mixer->echoIndex, 1000);
  EXPECT_EQ(engine.channels[0].samplePos, 1000 * 128);
  EXPECT_EQ(engine.frameCountdown, 200);
}

TEST_F(MixerTest, SplitCallsGiveTheSameFramesAsOneCall) {
  auto render = [&](std::initializer_list<int> calls) {
    SetUp();
    song.CurrentSubsong().echoDelay = 2000;
    song.CurrentSubsong().echo[0] = 128;
    engine.channelsInUse = 2;
    ChannelState& w = WaveVoice(0, 0);
    for (int i = 0; i < kWavePoints; ++i) w.workWaves[0][size_t(i)] = static_cast<int16_t>(i * 200 - 25000);
    w.freq = 3000;
    engine.frameCountdown = 100;  // the first tick falls exactly at the end of a 100-frame call
    engine.samplesPerTick = 689;
    engine.onTriggerCell = nullptr;
    std::vector<int16_t> out;
    for (int n : calls) {
      MixFrames(engine, *mixer, n);
      out.insert(out.end(), mixer->mixBuffer.begin(), mixer->mixBuffer.begin() + 2 * n);
    }
    return out;
  };
  const auto whole = render({100, 3000});
  EXPECT_EQ(render({100, 689, 2311}), whole);
  EXPECT_NE(render({100, 3000}), std::vector<int16_t>(whole.size(), 0));
}

TEST_F(MixerTest, ChngBpmActsFromTheTickAfterNext) {
  PatternCell& cell = song.Cell(1, 0);
  cell.note = 40;
  cell.instrument = 1;
  cell.command = 74;  // CHNG BPM
  cell.param = 220;
  song.CurrentSubsong().layout[0][0].pattern = 1;
  ASSERT_TRUE(StartSongPlay(engine, 0));
  ASSERT_EQ(engine.samplesPerTick, 689);
  engine.frameCountdown = 100;
  MixFrames(engine, *mixer, 101);  // the first tick, at frame 100, runs the command
  EXPECT_EQ(song.CurrentSubsong().bpm, 220);
  EXPECT_EQ(engine.samplesPerTick, 375);
  EXPECT_EQ(engine.frameCountdown, 689 - 1);  // the next tick still comes 689 frames later
  MixFrames(engine, *mixer, 689);
  EXPECT_EQ(engine.frameCountdown, 375 - 1);  // the one after it at the new length
}

TEST_F(MixerTest, StartMixerSetsTheAudioStartState) {
  mixer->echoBufferLeft[5] = 3;
  mixer->echoBufferRight[9] = 3;
  mixer->echoIndex = 17;
  mixer->wavePhase[4] = 99;
  song.CurrentSubsong().bpm = 120;
  StartMixer(engine, *mixer);
  EXPECT_EQ(mixer->echoIndex, 0);
  EXPECT_EQ(mixer->wavePhase[4], 0);
  EXPECT_EQ(mixer->echoBufferLeft[5], 0);
  EXPECT_EQ(mixer->echoBufferRight[9], 0);
  EXPECT_EQ(engine.frameCountdown, 2200);
  EXPECT_EQ(engine.samplesPerTick, 689);

  song.CurrentSubsong().bpm = 0;
  StartMixer(engine, *mixer);
  EXPECT_EQ(engine.samplesPerTick, 2200);
}

}  // namespace
}  // namespace sonimox
