// Random songs that drive every voice feature on all 16 channels at once.
#include "stress_song.h"

#include <cmath>

#include "model/pattern_commands.h"

namespace sonimox::testing {

namespace {

// A xorshift32 generator: a given seed always gives the same sequence of draws. Every random song,
// and so the stress render record, depends on that.
class Dice {
 public:
  explicit Dice(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Maps a draw into lo..hi inclusive by remainder. For example, In(-32768, 32767) divides by
  // 65536 and covers every int16_t value.
  int In(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }  // lo..hi
  // True when a roll of 1..100 is at most percent, so Chance(30) holds for 30 of the 100 outcomes.
  bool Chance(int percent) { return In(1, 100) <= percent; }

 private:
  uint32_t state_;
};

constexpr int kInstruments = 8;
// With 8 instruments, indices 5, 6 and 7 are the sample players, which the test i >= 5 selects.
constexpr int kSampleInstruments = 3;  // the last three play samples

// Picks one of four kinds, each about equally likely: a preset, full-range noise, a preset from
// index 3 up divided down, or random full-scale ±32767/−32768 steps.
void RandomWave(Dice& dice, Wave& w) {
  switch (dice.In(0, 3)) {
    case 0:
      w = PresetWaves()[size_t(dice.In(0, kPresetWaveCount - 1))].points;
      break;
    case 1:
      for (int16_t& v : w) v = int16_t(dice.In(-32768, 32767));
      break;
    case 2: {
      const int scale = dice.In(1, 64);
      const Wave& p = PresetWaves()[size_t(dice.In(3, kPresetWaveCount - 1))].points;
      // A scale of 1 keeps the preset as it is, and 64 shrinks it to 1/64 of its amplitude.
      for (size_t i = 0; i < w.size(); ++i) w[i] = int16_t(p[i] / scale);
      break;
    }
    default:
      for (int16_t& v : w) v = int16_t(dice.Chance(50) ? 32767 : -32768);
      break;
  }
}

// Mostly ordinary values, now and then the extremes a damaged file could hold.
int32_t Variable(Dice& dice) {
  // About 8% of the time one of nine values is returned, most of them outside 0..255 and including
  // both int32_t ends.
  if (dice.Chance(8)) {
    const int32_t wild[] = {-1, -128, 256, 1000, 65535, -65536, 0x7FFFFFFF, int32_t(0x80000000), 100000};
    return wild[dice.In(0, 8)];
  }
  return dice.In(0, 255);
}

void RandomSlot(Dice& dice, EffectSlot& s) {
  // The recurrences (FILTER, FILTWHISTLE and the state-variable filters) and METALNOISE come
  // often, so that many channels run them in the same slot and tick.
  const int favourites[] = {5, 6, 13, 14, 15, 16, 17, 8};
  // Sixty percent of slots take a favourite and the rest any type 0..17. Then 3% are overwritten
  // with a type from 18..40.
  s.type = dice.Chance(60) ? favourites[dice.In(0, 7)] : dice.In(0, 17);
  if (dice.Chance(3)) s.type = dice.In(18, 40);  // unknown types do nothing
  s.destWave = dice.In(0, 15);
  // Sources sometimes equal the destination, so an effect reads the wave it writes.
  s.srcWave1 = dice.Chance(30) ? s.destWave : dice.In(0, 15);
  s.srcWave2 = dice.Chance(20) ? s.destWave : dice.In(0, 15);
  // This is chosen after the sources, so the sources stay within 0..15 even when the destination
  // is out of range.
  if (dice.Chance(2)) s.destWave = dice.In(16, 20);  // damaged: the slot is skipped
  s.oscWave = dice.Chance(50) ? dice.In(1, 16) : 0;
  s.variable1 = Variable(dice);
  s.variable2 = dice.Chance(30) ? dice.In(0, 3) : Variable(dice);  // small bandwidths whistle
  // Usually 0..20; in 10% of slots up to ±300, negative speeds included.
  s.fxSpeed = dice.Chance(10) ? dice.In(-300, 300) : dice.In(0, 20);
  s.oscSpeed = dice.In(0, 300);
  s.oscSelect = uint8_t(dice.In(0, 1));
  s.resetEffect = uint8_t(dice.Chance(70));
}

// Replaces the whole instrument list. Every field draws from the shared dice in a fixed order, so
// reordering or adding a draw changes every later value in the song and the checked-in stress
// record.
void BuildInstruments(Dice& dice, Song& song) {
  song.instruments.clear();
  for (int i = 0; i < kInstruments; ++i) {
    auto instr = std::make_unique<Instrument>(InstrumentTemplate());
    SetFixedString(instr->name, "Stress " + std::to_string(i + 1));
    for (Wave& w : instr->waves) RandomWave(dice, w);
    for (uint8_t& r : instr->resetWave) r = uint8_t(dice.Chance(60));
    instr->waveform = int16_t(dice.In(0, 15));
    const int16_t lengths[] = {32, 64, 128, 256};
    instr->wavelength = lengths[dice.In(0, 3)];
    instr->masterVolume = int16_t(dice.In(100, 255));
    instr->amWave = int16_t(dice.Chance(40) ? dice.In(1, 16) : 0);
    instr->amSpd = int16_t(dice.In(0, 9));
    instr->amLoopPoint = int16_t(dice.In(0, 255));
    instr->fmWave = int16_t(dice.Chance(40) ? dice.In(1, 16) : 0);
    instr->fmSpd = int16_t(dice.In(0, 9));
    instr->fmLoopPoint = int16_t(dice.In(0, 255));
    instr->fmDelay = int16_t(dice.In(0, 6));
    instr->panWave = int16_t(dice.Chance(60) ? dice.In(1, 16) : 0);
    instr->panSpd = int16_t(dice.In(0, 9));
    instr->panLoopPoint = int16_t(dice.In(0, 255));
    instr->arpeggio = int16_t(dice.In(0, 15));
    instr->finetune = int16_t(dice.In(0, 15));
    for (EffectSlot& s : instr->effects) RandomSlot(dice, s);
    if (i >= kInstruments - kSampleInstruments) {
      const int frames = dice.In(3000, 12000);
      // The sine step lies in 0.01..0.26 radians per frame. The envelope 1 − k/(1.2·frames) falls
      // from 25000 to about 4167 at the last frame.
      const double rate = 0.01 + dice.In(0, 100) / 400.0;
      for (int k = 0; k < frames; ++k)
        instr->sampleData.push_back(
            int16_t(std::lround(25000.0 * std::sin(k * rate) * (1.0 - k / (frames * 1.2)))));
      // The ranges keep start ≤ 500 < 600 ≤ loop ≤ frames/2 < end ≤ frames. frames ≥ 3000 makes
      // frames/2 ≥ 1500, so the loop range is never empty.
      instr->startPoint = dice.In(0, 500);
      instr->loopPoint = dice.In(600, frames / 2);
      instr->endPoint = dice.In(frames / 2 + 1, frames);
      instr->loopFlg = int16_t(dice.Chance(70));
      instr->bidirLoopFlg = int16_t(dice.Chance(50));
    }
    song.instruments.push_back(std::move(instr));
  }
}

// A note 1..100 in 35% of cells, carrying an instrument 1..8 seven times in ten and 0 otherwise. A
// command with a random param and bendSpeed comes in 40% of cells.
PatternCell RandomCell(Dice& dice) {
  PatternCell cell;
  if (dice.Chance(35)) {
    cell.note = uint8_t(dice.In(1, 100));
    cell.instrument = uint8_t(dice.Chance(70) ? dice.In(1, kInstruments) : 0);
  }
  if (dice.Chance(40)) {
    if (dice.Chance(70)) {
      cell.command = uint8_t(dice.In(14, 57));  // the CHNG EFF commands
    } else {
      // The braced list is evaluated left to right, so ResetWaveCommand's wave draw is consumed
      // before the index draw, even when another command is picked.
      const uint8_t others[] = {kCmdPitchBend,
                                kCmdWaveform,
                                kCmdWavelength,
                                kCmdMasterVolume,
                                kCmdAmWave,
                                kCmdFmWave,
                                kCmdArpeggio,
                                kCmdFinetune,
                                kCmdBpm,
                                kCmdGroove,
                                ResetWaveCommand(dice.In(0, 15))};
      cell.command = others[dice.In(0, 10)];
    }
    cell.param = uint8_t(dice.In(0, 255));
    cell.bendSpeed = int8_t(dice.In(-20, 20));
  }
  return cell;
}

}  // namespace

void BuildStressSong(PlaybackEngine& engine, uint32_t seed) {
  Dice dice(seed);
  // NewSong resets the engine first, so nothing from an earlier song survives apart from what the
  // steps below rebuild.
  NewSong(engine);
  Song& song = engine.song;
  InstallDefaultArpeggioTables(song);
  BuildInstruments(dice, song);

  constexpr int kPatterns = 24;
  song.patterns.assign(size_t(kPatterns) * kPatternRows, PatternCell{});
  song.patternNames.assign(size_t(kPatterns), "stress");
  // Pattern 0 stays empty, so layout entries that pick it are silent stretches.
  for (int p = 1; p < kPatterns; ++p)
    for (int r = 0; r < kPatternRows; ++r) song.Cell(p, r) = RandomCell(dice);

  Subsong& sub = song.subsongs[0];
  for (int c = 0; c < kChannels; ++c) {
    // Only the first 6 entries per channel get a random pattern 0..23 and a length of 8..64 rows.
    // The rest keep what NewSong left.
    for (int e = 0; e < 6; ++e)
      sub.layout[size_t(c)][size_t(e)] = {int16_t(dice.In(0, kPatterns - 1)), int16_t(dice.In(8, 64))};
    sub.echo[size_t(c)] = uint8_t(dice.In(0, 255));
    // About 5% of channels get mute 1, the one value that silences a channel.
    sub.mute[size_t(c)] = uint8_t(dice.Chance(5));
  }
  SetFixedString(sub.name, "Stress");
  sub.channelCount = 16;
  sub.bpm = dice.In(60, 220);
  sub.groove = dice.In(0, 3);
  sub.echoDelay = uint16_t(dice.In(2000, 60000));
  sub.amplification = int16_t(dice.In(50, 400));
  // Play runs to a random row of bar 3 and loops back to a random row of bar 0. songLoop keeps the
  // song going for the whole render.
  sub.endBar = 3;
  sub.endRow = dice.In(0, 63);
  sub.loopBar = 0;
  sub.loopRow = dice.In(0, 63);
  sub.songLoop = 1;
  engine.channelsInUse = kChannels;
  // Reseeding the engine's random with the song seed makes a render depend on the seed alone.
  // StressRecord starts the mixer without reseeding.
  engine.random.Seed(seed);
}

}  // namespace sonimox::testing
