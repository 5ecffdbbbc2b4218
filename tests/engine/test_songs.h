// Songs built in code for renders in tests and benchmarks.
#pragma once

#include <cmath>

#include "engine/engine.h"
#include "model/effect_types.h"

namespace sonimox::testing {

// Effect type numbers used below.
inline constexpr int kFilter = 5, kDynamorph = 8, kLowpass = 13, kSquash = 17;

// A heavy song: 16 channels all sounding, each with its own Instrument whose four effect slots
// run FILTER, LOWPASS, SQUASH and DYNAMORPH driven by oscillators, echo on every channel, a note
// every four rows, and a song loop over one bar, so it plays for as long as it is rendered.
inline void BuildBusySong(PlaybackEngine& engine) {
  Song& song = engine.song;
  NewSong(engine);
  const auto& presets = PresetWaves();  // ZERO, ZERO2, ZERO3, SQUARE, SAW, TRIANGLE, SINE, ...
  song.instruments.clear();
  for (int i = 0; i < kChannels; ++i) {
    auto instr = std::make_unique<Instrument>(InstrumentTemplate());
    SetFixedString(instr->name, "Busy " + std::to_string(i + 1));
    instr->waves[0] = presets[4].points;  // SAW: the wave that sounds
    instr->waves[1] = presets[6].points;  // SINE
    instr->waves[2] = presets[5].points;  // TRIANGLE
    instr->waves[3] = presets[3].points;  // SQUARE
    instr->waves[4] = presets[7].points;  // 3RD SINE: the oscillator
    instr->resetWave.fill(1);
    instr->wavelength = int16_t(i % 2 ? 128 : 256);
    instr->panWave = 3;  // TRIANGLE
    instr->panSpd = 1;
    EffectSlot* fx = instr->effects.data();
    fx[0] = {.destWave = 0, .srcWave1 = 1, .srcWave2 = 0, .oscWave = 5, .variable1 = 40, .variable2 = 20,
             .fxSpeed = 0, .oscSpeed = 3, .type = kFilter, .oscSelect = 0, .resetEffect = 1};
    fx[1] = {.destWave = 0, .srcWave1 = 0, .srcWave2 = 0, .oscWave = 5, .variable1 = 60, .variable2 = 40,
             .fxSpeed = 0, .oscSpeed = 2, .type = kLowpass, .oscSelect = 0, .resetEffect = 1};
    fx[2] = {.destWave = 5, .srcWave1 = 2, .srcWave2 = 0, .oscWave = 5, .variable1 = 64, .variable2 = 1,
             .fxSpeed = 0, .oscSpeed = 1, .type = kSquash, .oscSelect = 0, .resetEffect = 1};
    fx[3] = {.destWave = 0, .srcWave1 = 0, .srcWave2 = 5, .oscWave = 5, .variable1 = 0, .variable2 = 0,
             .fxSpeed = 0, .oscSpeed = 5, .type = kDynamorph, .oscSelect = 0, .resetEffect = 1};
    song.instruments.push_back(std::move(instr));
  }

  // Pattern 0 stays empty; pattern c + 1 is channel c's part.
  song.patterns.assign(size_t(kChannels + 1) * kPatternRows, PatternCell{});
  song.patternNames.assign(size_t(kChannels + 1), "Busy");
  song.patternNames[0] = "Empty";
  Subsong& sub = song.subsongs[0];
  for (int c = 0; c < kChannels; ++c) {
    for (int r = 0; r < kPatternRows; r += 4) {
      PatternCell& cell = song.Cell(c + 1, r);
      cell.note = uint8_t(24 + (r / 4 * 5 + c * 7) % 48);
      cell.instrument = uint8_t(c + 1);
    }
    sub.layout[size_t(c)][0] = {int16_t(c + 1), 64};
    sub.echo[size_t(c)] = 120;
  }
  SetFixedString(sub.name, "Busy");
  sub.channelCount = kChannels;
  sub.bpm = 125;
  sub.echoDelay = 11025;
  sub.amplification = 300;
  sub.endBar = 1;
  sub.songLoop = 1;
  engine.channelsInUse = kChannels;
}

// The slot each effect type gets in the mixed song: in place on the sounding wave 1 where the
// effect reads one wave, else from the other preset waves; an oscillator on wave 5 drives most.
inline EffectSlot MixedSongSlot(int type, int oscSpeed) {
  EffectSlot s{.destWave = 0,
               .srcWave1 = 0,
               .srcWave2 = 1,
               .oscWave = 5,
               .variable1 = 40,
               .variable2 = 20,
               .fxSpeed = 0,
               .oscSpeed = oscSpeed,
               .type = type,
               .oscSelect = 0,
               .resetEffect = 1};
  switch (static_cast<WaveEffectType>(type)) {
    case WaveEffectType::Negate:
      s.fxSpeed = 5;
      break;
    case WaveEffectType::Sweep:
      s.fxSpeed = 3;
      break;
    case WaveEffectType::Averager:
      s.fxSpeed = 2;
      break;
    case WaveEffectType::WaveMix:
      s.srcWave1 = 1, s.srcWave2 = 2, s.fxSpeed = 3;
      break;
    case WaveEffectType::Filter:
      s.srcWave1 = 1;
      break;
    case WaveEffectType::FiltWhistle:
      s.variable1 = 60, s.variable2 = 60;
      break;
    case WaveEffectType::Morph:
      s.srcWave2 = 2;
      break;
    case WaveEffectType::DynaMorph:
      s.srcWave2 = 3;
      break;
    case WaveEffectType::Distortion:
      s.variable1 = 24, s.oscWave = 0;
      break;
    case WaveEffectType::Upsample:
      s.variable1 = 7;
      break;
    case WaveEffectType::Clipper:
      s.variable1 = 40, s.oscWave = 0;
      break;
    case WaveEffectType::Lowpass:
      s.variable1 = 60, s.variable2 = 40;
      break;
    case WaveEffectType::Highpass:
      s.variable1 = 30;
      break;
    case WaveEffectType::Bandpass:
      s.variable1 = 50, s.variable2 = 30, s.oscSelect = 1;
      break;
    case WaveEffectType::MetalNoise:
      s.destWave = 6;
      break;
    case WaveEffectType::Squash:
      s.destWave = 5, s.srcWave1 = 2, s.variable1 = 64, s.variable2 = 1;
      break;
    default:
      break;
  }
  return s;
}

// The busy song as real songs are made: every channel's Instrument has four slots of different
// types, channel c the types 1 + (4c + k) mod 17 for k = 0..3, so all 17 types appear and no two
// neighbouring channels share a slot's type. Oscillators, pan waves and echo as in the busy song.
inline void BuildMixedSong(PlaybackEngine& engine) {
  BuildBusySong(engine);
  Song& song = engine.song;
  for (int c = 0; c < kChannels; ++c) {
    Instrument& instr = song.Instr(c);
    SetFixedString(instr.name, "Mixed " + std::to_string(c + 1));
    for (int k = 0; k < kEffectSlots; ++k)
      instr.effects[size_t(k)] = MixedSongSlot(1 + (4 * c + k) % 17, 1 + (c + k) % 5);
  }
  SetFixedString(song.subsongs[0].name, "Mixed");
}

// The busy song with every effect slot empty: 16 plain wave voices with pan waves and echo.
inline void BuildPlainSong(PlaybackEngine& engine) {
  BuildBusySong(engine);
  for (auto& instr : engine.song.instruments) {
    SetFixedString(instr->name, "Plain");
    for (EffectSlot& slot : instr->effects) slot = EffectSlot{};
  }
  SetFixedString(engine.song.subsongs[0].name, "Plain");
}

// The busy song's notes played by 16 sample voices: Instrument 1 holds 20000 frames of a decaying
// tone, the others share them, looping forward, back and forth or playing once.
inline void BuildSampleSong(PlaybackEngine& engine) {
  BuildBusySong(engine);
  Song& song = engine.song;
  for (int i = 0; i < kChannels; ++i) {
    Instrument& instr = song.Instr(i);
    SetFixedString(instr.name, "Sampled " + std::to_string(i + 1));
    for (EffectSlot& slot : instr.effects) slot = EffectSlot{};
    instr.startPoint = 0;
    instr.loopPoint = 4000 + 500 * i;
    instr.endPoint = 20000 - 300 * i;
    instr.loopFlg = int16_t(i % 3 != 2);
    instr.bidirLoopFlg = int16_t(i % 3 == 1);
    instr.sharedSample = int16_t(i == 0 ? 0 : 1);
  }
  std::vector<int16_t>& frames = song.Instr(0).sampleData;
  for (int k = 0; k < 20000; ++k)
    frames.push_back(static_cast<int16_t>(std::lround(
        (18000.0 * std::sin(k * 0.0627) + 6000.0 * std::sin(k * 0.1881)) * std::exp(-k / 30000.0))));
  SetFixedString(song.subsongs[0].name, "Sampled");
}

}  // namespace sonimox::testing
