// A song that uses every voice feature, and a per-tick trace of what the voices do with it.
#include "feature_song.h"

#include <cstdio>

#include "model/pattern_commands.h"
#include "model/effect_types.h"

namespace sonimox::testing {

namespace {

using T = WaveEffectType;
using F = CommandField;

// Searches PresetWaves by name; an unknown name falls back to the first preset rather than
// failing, which would silently change the song and its trace.
const Wave& Preset(std::string_view name) {
  for (const PresetWave& p : PresetWaves())
    if (p.name == name) return p.points;
  return PresetWaves()[0].points;
}

// Integer division truncates toward zero: with divisor 16, 32767 becomes 2047 and -32768 becomes
// -2048.
Wave Scaled(const Wave& w, int divisor) {
  Wave out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(w[i] / divisor);
  return out;
}

// The brace lists in BuildInstruments fill these fields in order; omitted trailing fields stay 0.
// For example {T::Filter, 0, 5, 0, 60, 10, 0, 0, 0, 0, 1} writes wave 0 from wave 5 with variables
// 60 and 10 and resetEffect 1.
struct SlotSpec {
  T type;
  int dest, src1, src2;
  int variable1 = 0, variable2 = 0, fxSpeed = 0;
  int oscWave = 0, oscSpeed = 0, oscSelect = 0, resetEffect = 0;
};

void SetSlot(Instrument& instr, int k, const SlotSpec& s) {
  EffectSlot& e = instr.effects[size_t(k)];
  e.type = int32_t(s.type);
  e.destWave = s.dest;
  e.srcWave1 = s.src1;
  e.srcWave2 = s.src2;
  e.variable1 = s.variable1;
  e.variable2 = s.variable2;
  e.fxSpeed = s.fxSpeed;
  e.oscWave = s.oscWave;
  e.oscSpeed = s.oscSpeed;
  e.oscSelect = uint8_t(s.oscSelect);
  e.resetEffect = uint8_t(s.resetEffect);
}

// Starts from InstrumentTemplate and cycles the eight preset names, so wave w gets presets[w % 8].
// The returned reference stays valid as later push_backs grow the vector, since the Instrument
// lives behind its unique_ptr.
Instrument& AddInstrument(Song& song, std::string_view name) {
  song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  Instrument& instr = *song.instruments.back();
  SetFixedString(instr.name, name);
  const char* presets[] = {"SAW", "TRIANGLE", "SINE", "SQUARE", "3RD SINE", "5TH SINE", "ZERO3", "SAW"};
  for (int w = 0; w < kWaves; ++w) instr.waves[size_t(w)] = Preset(presets[w % 8]);
  return instr;
}

// Clears first so the five Instruments added below are the Song's only ones, in the order the
// patterns' instrument numbers refer to.
void BuildInstruments(Song& song) {
  song.instruments.clear();
  // 1: the lead, with AM, FM after a delay, pan, arpeggio and fine-tune.
  Instrument& lead = AddInstrument(song, "lead");
  lead.waves[2] = Scaled(Preset("SINE"), 16);
  lead.wavelength = 128;
  lead.masterVolume = 230;
  lead.amWave = 2, lead.amSpd = 3, lead.amLoopPoint = 128;
  lead.fmWave = 3, lead.fmSpd = 2, lead.fmLoopPoint = 64, lead.fmDelay = 5;
  lead.panWave = 4, lead.panSpd = 5, lead.panLoopPoint = 10;
  lead.arpeggio = 1;
  lead.finetune = 3;
  lead.resetWave[6] = 0;
  SetSlot(lead, 0, {T::Filter, 0, 5, 0, 60, 10, 0, 0, 0, 0, 1});
  SetSlot(lead, 1, {T::Negate, 6, 6, 6, 0, 0, 3});
  SetSlot(lead, 2, {T::Sweep, 7, 7, 7, 0, 0, 5});
  SetSlot(lead, 3, {T::Averager, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1});

  // 2: whistle, mixes and morphs, driven by oscillators.
  Instrument& morph = AddInstrument(song, "morph");
  morph.arpeggio = 10;
  morph.masterVolume = 200;
  SetSlot(morph, 0, {T::FiltWhistle, 4, 1, 0, 30, 2, 0, 9, 3, 0, 1});
  SetSlot(morph, 1, {T::WaveMix, 5, 0, 2, 0, 0, 7});
  SetSlot(morph, 2, {T::Morph, 0, 0, 3, 100, 0, 0, 9, 2, 0, 0});
  SetSlot(morph, 3, {T::DynaMorph, 6, 2, 0, 40});

  // 3: folding, scrolling, upsampling and clipping.
  Instrument& folds = AddInstrument(song, "folds");
  folds.panWave = 3, folds.panSpd = 1;
  SetSlot(folds, 0, {T::Distortion, 0, 1, 0, 40, 0, 0, 4, 1, 0});
  SetSlot(folds, 1, {T::ScrollLeft, 2, 2, 2});
  SetSlot(folds, 2, {T::Upsample, 3, 3, 3, 5, 0, 0, 0, 0, 0, 1});
  SetSlot(folds, 3, {T::Clipper, 5, 2, 0, 60, 0, 0, 3, 6, 1});

  // 4: the state-variable filters and noise; HIGHPASS overflows all the time.
  Instrument& filters = AddInstrument(song, "filters");
  filters.amWave = 5, filters.amSpd = 1, filters.amLoopPoint = 0;
  SetSlot(filters, 0, {T::Lowpass, 1, 0, 0, 80, 60, 0, 0, 0, 0, 1});
  SetSlot(filters, 1, {T::Highpass, 2, 0, 0, 200, 100});
  SetSlot(filters, 2, {T::Bandpass, 3, 0, 0, 50, 0, 0, 6, 9, 1});
  SetSlot(filters, 3, {T::MetalNoise, 4, 0, 0});

  // 5: squash from an oscillator and in place, an idle oscillator, a damaged slot.
  Instrument& squash = AddInstrument(song, "squash");
  squash.fmWave = 6, squash.fmSpd = 4, squash.fmDelay = 0;
  squash.waves[5] = Scaled(Preset("TRIANGLE"), 64);
  SetSlot(squash, 0, {T::Squash, 1, 0, 0, 128, 1, 0, 3, 4, 0});
  SetSlot(squash, 1, {T::Squash, 2, 2, 2, 0, 2});
  SetSlot(squash, 2, {T::None, 7, 7, 7, 0, 0, 0, 0, 7});
  SetSlot(squash, 3, {T::Morph, 20, 0, 1, 100});
}

struct Cell {
  int row, note, instrument, command, param, bendSpeed;
};

// Reorders each Cell's fields into the PatternCell order: note, param, instrument, bendSpeed,
// command.
void Fill(Song& song, int pattern, std::initializer_list<Cell> cells) {
  for (const Cell& c : cells)
    song.Cell(pattern, c.row) = {uint8_t(c.note), uint8_t(c.param), uint8_t(c.instrument),
                                 int8_t(c.bendSpeed), uint8_t(c.command)};
}

void BuildPatterns(Song& song) {
  // Patterns 0..6: channel c plays pattern c + 1 (see BuildFeatureSong), and pattern 0, left
  // empty, is the one for the channels from 6 on.
  song.patterns.assign(7 * kPatternRows, PatternCell{});
  song.patternNames.assign(7, "feature");
  const uint8_t pb = kCmdPitchBend;
  // Channel 0, the lead.
  Fill(song, 1,
       {{0, 48, 1, 0, 0, 0},
        {4, 0, 0, kCmdArpeggio, 4, 0},
        {8, 55, 0, 0, 0, 0},
        {12, 0, 0, EffectCommand(0, F::Variable1), 120, 0},
        {16, 50, 1, 0, 0, 0},
        {20, 0, 0, kCmdFmDelay, 2, 0},
        {24, 52, 0, 0, 0, 0},
        {28, 0, 0, kCmdWavelength, 200, 0}});
  // Channel 1, whistle and morphs.
  Fill(song, 2,
       {{0, 36, 2, 0, 0, 0},
        {6, 0, 0, EffectCommand(1, F::FxSpeed), 250, 0},
        {10, 0, 0, EffectCommand(2, F::OscSelect), 1, 0},
        {14, 38, 2, 0, 0, 0},
        {20, 0, 0, ResetWaveCommand(0), 0, 0},
        {22, 40, 2, 0, 0, 0},
        {26, 0, 0, EffectCommand(3, F::Variable1), 200, 0}});
  // Channel 2, folds; a type switch keeps the slot's state.
  Fill(song, 3,
       {{0, 60, 3, 0, 0, 0},
        {8, 0, 0, EffectCommand(0, F::OscSpeed), 9, 0},
        {12, 62, 0, 0, 0, 0},
        {18, 0, 0, EffectCommand(1, F::Type), 11, 0},
        {24, 64, 3, 0, 0, 0}});
  // Channel 3, filters, waveform changes, groove and tempo.
  Fill(song, 4,
       {{0, 30, 4, 0, 0, 0},
        {4, 0, 0, kCmdWaveform, 1, 0},
        {8, 0, 0, kCmdWaveform, 2, 0},
        {12, 0, 0, kCmdWaveform, 3, 0},
        {16, 31, 4, 0, 0, 0},
        {20, 0, 0, EffectCommand(1, F::Variable1), 255, 0},
        {24, 0, 0, kCmdGroove, 3, 0},
        {28, 0, 0, kCmdBpm, 180, 0}});
  // Channel 4, squash; slot 3 becomes NEGATE with its oscillator already running.
  Fill(song, 5,
       {{0, 72, 5, 0, 0, 0},
        {6, 0, 0, EffectCommand(2, F::Type), 1, 0},
        {7, 0, 0, EffectCommand(2, F::FxSpeed), 17, 0},
        {16, 74, 5, 0, 0, 0},
        {20, 0, 0, EffectCommand(0, F::OscWave), 0, 0},
        {26, 0, 0, kCmdMasterVolume, 128, 0}});
  // Channel 5, the lead again with PITCHBEND chains (its CHNG commands reach channel 0 too).
  Fill(song, 6,
       {{0, 40, 1, pb, 44, 3},
        {4, 0, 0, pb, 40, -2},
        {8, 0, 0, pb, 47, 5},
        {12, 0, 0, pb, 45, 4},  // speed pointing away: the pitch stays
        {16, 43, 0, pb, 36, -6},
        {20, 0, 0, kCmdFinetune, 9, 0},
        {24, 0, 0, pb, 130, 100}});
}

// FNV-1a over the 16 working waves.
uint32_t WaveHash(const ChannelState& ch) {
  // FNV-1a offset basis and prime; each point is hashed as two bytes, low byte first, so any
  // changed point changes the traced value.
  uint32_t h = 2166136261u;
  for (const Wave& w : ch.workWaves)
    for (int16_t v : w)
      for (int b = 0; b < 2; ++b) h = (h ^ ((uint16_t(v) >> (8 * b)) & 0xFF)) * 16777619u;
  return h;
}

}  // namespace

// Arpeggio tables go in before the Instruments that use arpeggios 1 and 10. Seeding the random
// source makes the noise and other random effects repeat identically on every run.
void BuildFeatureSong(PlaybackEngine& engine) {
  NewSong(engine);
  Song& song = engine.song;
  InstallDefaultArpeggioTables(song);
  BuildInstruments(song);
  BuildPatterns(song);
  Subsong& sub = song.subsongs[0];
  sub.channelCount = 6;
  sub.bpm = 125;
  sub.groove = 1;
  // Channel c plays pattern c + 1 for the six channels in use and pattern 0 otherwise.
  for (int c = 0; c < kChannels; ++c) sub.layout[size_t(c)][0] = {int16_t(c < 6 ? c + 1 : 0), 64};
  sub.endBar = 0, sub.endRow = 32;
  sub.loopBar = 0, sub.loopRow = 16;
  sub.songLoop = 1;
  engine.random.Seed(1);
}

// Each tick runs before its line is written, so the line for tick 0 already shows that tick's
// work. Only channels below channelsInUse that have an Instrument are listed, and snprintf cuts a
// line at 160 characters rather than overflowing the buffer.
std::string RecordVoiceTrace(PlaybackEngine& engine, int ticks) {
  std::string out;
  char line[160];
  for (int t = 0; t < ticks; ++t) {
    EngineTick(engine);
    std::snprintf(line, sizeof line, "tick %d row %d:%d spt %d\n", t, engine.songBar, engine.songRow,
                  engine.samplesPerTick);
    out += line;
    for (int c = 0; c < engine.channelsInUse; ++c) {
      const ChannelState& ch = engine.channels[size_t(c)];
      if (ch.instrument == -1) continue;
      std::snprintf(line, sizeof line, "  %d i%d vol %d pan %d freq %d waves %08x\n", c, ch.instrument,
                    ch.volume, ch.pan, ch.freq, WaveHash(ch));
      out += line;
    }
  }
  return out;
}

}  // namespace sonimox::testing
