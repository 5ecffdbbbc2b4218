// NewSong, FreeSong, the Instrument template, preset waves, arpeggio tables and note names.
#include "model/song.h"

#include <cmath>

namespace sonimox {

namespace {

// Keeps Instrument's member defaults and changes only the name and the 16 resetWave flags, which
// are all set to 1.
Instrument MakeTemplate() {
  Instrument t;
  SetFixedString(t.name, "Empty");
  t.resetWave.fill(1);
  return t;
}

// Fills 256 points for preset 0..8; any other preset leaves every point 0, as preset 0 does. SAW
// runs from -32767 at i=0 to 32513 at i=255. TRIANGLE climbs by 512 up to 32257 at i=127, is 32767
// at i=128, and falls to -32257 at i=255.
Wave MakeWave(int preset) {
  Wave w{};
  for (int i = 0; i < kWavePoints; ++i) {
    int v = 0;
    switch (preset) {
      case 0: v = 0; break;
      case 1: v = -32767; break;
      case 2: v = 32767; break;
      case 3: v = i < 128 ? -32767 : 32767; break;
      case 4: v = i * 256 - 32767; break;
      case 5: v = i < 128 ? i * 512 - 32767 : 32767 - (i - 128) * 512; break;
      // The sines step by 1, 3 and 5 times pi over 128 per point, so the 256 points hold one,
      // three or five whole cycles at amplitude 32760. trunc rounds toward zero.
      case 6: v = static_cast<int>(std::trunc(32760.0 * std::sin(i * 3.14159265359 / 128))); break;
      case 7: v = static_cast<int>(std::trunc(32760.0 * std::sin(i * 9.424777960770001 / 128))); break;
      case 8: v = static_cast<int>(std::trunc(32760.0 * std::sin(i * 15.70796326795 / 128))); break;
    }
    w[size_t(i)] = static_cast<int16_t>(v);
  }
  return w;
}

// Table t fills entries t*16..t*16+15. Example: table 1 repeats {0, 3, 7, 12}, so step 5 (index
// 21) is 3.
std::array<int8_t, 256> MakeArpeggioTables() {
  std::array<int8_t, 256> t{};
  // s is only tested after a whole pass over the steps. The list length must therefore divide 16,
  // as the lengths 1, 2 and 4 used here do.
  auto repeat = [&](int table, std::initializer_list<int> steps) {
    int s = 0;
    while (s < 16)
      for (int v : steps) t[size_t(table * 16 + s++)] = static_cast<int8_t>(v);
  };
  auto list = [&](int table, std::initializer_list<int> steps) {
    int s = 0;
    for (int v : steps) t[size_t(table * 16 + s++)] = static_cast<int8_t>(v);
  };
  repeat(0, {0});
  repeat(1, {0, 3, 7, 12});
  repeat(2, {0, 4, 7, 12});
  repeat(3, {0, 5, 7, 12});
  repeat(4, {0, 3, 7, 10});
  repeat(5, {0, 3, 5, 9});
  repeat(6, {0, 3, 5, 8});
  repeat(7, {0, 3});
  repeat(8, {0, 4});
  list(9, {-5, 0, -5, 2, -5, 3, -5, 0, -5, 5, -5, 3, -5, 2, -5, 3});
  list(10, {0, 3, 7, 12, 15, 12, 7, 3, 0, -5, -9, -12, -17, -12, -9, -5});
  list(11, {0, 4, 7, 12, 16, 12, 7, 4, 0, -5, -8, -12, -17, -12, -8, -5});
  list(12, {0, 3, 0, 5, 0, 7, 0, 10, 0, 3, 0, 5, 0, 7, 0, 10});
  repeat(13, {0, 12});
  list(14, {0, 12, 0, 12, 0, 12, 0, 10, 0, 12, 0, 12, 0, 12, 0, 7});
  for (int s = 0; s < 16; ++s) t[size_t(15 * 16 + s)] = static_cast<int8_t>(s);
  return t;
}

}  // namespace

// The template is built on the first call; every later call, and so every new Instrument, copies
// that same object.
const Instrument& InstrumentTemplate() {
  static const Instrument kTemplate = MakeTemplate();
  return kTemplate;
}

const std::array<PresetWave, kPresetWaveCount>& PresetWaves() {
  static const std::array<PresetWave, kPresetWaveCount> kPresets = {{
      {"ZERO", MakeWave(0)},
      {"ZERO2", MakeWave(1)},
      {"ZERO3", MakeWave(2)},
      {"SQUARE", MakeWave(3)},
      {"SAW", MakeWave(4)},
      {"TRIANGLE", MakeWave(5)},
      {"SINE", MakeWave(6)},
      {"3RD SINE", MakeWave(7)},
      {"5TH SINE", MakeWave(8)},
  }};
  return kPresets;
}

const std::array<int8_t, kArpeggioTables * kArpeggioSteps>& DefaultArpeggioTables() {
  static const std::array<int8_t, 256> kTables = MakeArpeggioTables();
  return kTables;
}

// Example with 4 instruments: sharedSample 3 gives owner 2, while 5 or -1 give -1.
int PlayedSampleOwner(const Song& song, int instrument) {
  if (instrument < 0 || instrument >= song.InstrumentCount()) return -1;
  const int shared = song.Instr(instrument).sharedSample;
  if (shared == 0) return instrument;
  return shared >= 1 && shared <= song.InstrumentCount() ? shared - 1 : -1;
}

// Returns the owner's vector even when it is empty; nullptr comes only from an owner of -1.
const std::vector<int16_t>* PlayedSample(const Song& song, int instrument) {
  const int owner = PlayedSampleOwner(song, instrument);
  return owner < 0 ? nullptr : &song.Instr(owner).sampleData;
}

std::vector<int16_t>* PlayedSample(Song& song, int instrument) {
  const int owner = PlayedSampleOwner(song, instrument);
  return owner < 0 ? nullptr : &song.Instr(owner).sampleData;
}

int PlayedFrames(const Song& song, int instrument) {
  const std::vector<int16_t>* frames = PlayedSample(song, instrument);
  return frames ? static_cast<int>(frames->size()) : 0;
}

void InstallDefaultArpeggioTables(Song& song) { song.arpeggioTables = DefaultArpeggioTables(); }

// Creates two empty patterns, 0 named Empty and 1 named Pat1, and selects pattern 1. The Subsong
// takes its defaults plus the name Empty. The single Instrument is a copy of InstrumentTemplate.
void NewSong(Song& song) {
  song.currentPattern = 1;
  song.currentSubsong = 0;
  song.currentInstrument = 0;
  song.header = SongHeader{};
  song.header.version = kSongVersion;

  song.subsongs.assign(1, Subsong{});
  SetFixedString(song.subsongs[0].name, "Empty");

  song.patterns.assign(size_t(2) * kPatternRows, PatternCell{});
  song.patternNames = {"Empty", "Pat1"};

  song.instruments.clear();
  song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
}

// Swapping with an empty temporary frees each vector's storage, which clear() would keep. The
// current indices are left unchanged, so CheckSongInvariants fails until the vectors are refilled.
void FreeSong(Song& song) {
  std::vector<PatternCell>().swap(song.patterns);
  std::vector<std::string>().swap(song.patternNames);
  std::vector<std::unique_ptr<Instrument>>().swap(song.instruments);
  std::vector<Subsong>().swap(song.subsongs);
}

// The unique_ptr vector makes Song move-only, so each Instrument is copied into a new allocation.
// A null slot stays null.
Song CopySong(const Song& from) {
  Song to;
  to.header = from.header;
  to.subsongs = from.subsongs;
  to.patterns = from.patterns;
  to.patternNames = from.patternNames;
  to.instruments.reserve(from.instruments.size());
  for (const auto& in : from.instruments) to.instruments.push_back(in ? std::make_unique<Instrument>(*in) : nullptr);
  to.arpeggioTables = from.arpeggioTables;
  to.currentSubsong = from.currentSubsong;
  to.currentPattern = from.currentPattern;
  to.currentInstrument = from.currentInstrument;
  return to;
}

// Examples: 13 gives C#1 (13 % 12 = 1, 13 / 12 = 1). 131 gives B-A, because octave 10 is written
// as the letter A.
std::string NoteName(int note) {
  static constexpr const char* kPitch[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                             "F#", "G-", "G#", "A-", "A#", "B-"};
  if (note == 0) return "---";
  if (note < 0 || note > 131) return "???";
  std::string name = kPitch[note % 12];
  const int octave = note / 12;
  name += octave < 10 ? char('0' + octave) : 'A';
  return name;
}

// Runs the checks in the order below and returns the first failure, so a later broken rule is
// reported only once the earlier ones hold.
std::string CheckSongInvariants(const Song& song) {
  const int subsongCount = song.SubsongCount();
  const int patternCount = song.PatternCount();
  const int instrumentCount = song.InstrumentCount();
  if (subsongCount < 1) return "no subsong";
  if (patternCount < 2 || song.patterns.size() % kPatternRows != 0 ||
      size_t(patternCount) != song.patternNames.size())
    return "pattern cells and pattern names disagree";
  if (instrumentCount < 1) return "no instrument";
  for (const auto& in : song.instruments)
    if (!in) return "an instrument slot is empty";
  if (song.currentSubsong < 0 || song.currentSubsong >= subsongCount) return "current subsong out of range";
  if (song.currentPattern < 0 || song.currentPattern >= patternCount) return "current pattern out of range";
  if (song.currentInstrument < 0 || song.currentInstrument >= instrumentCount)
    return "current instrument out of range";
  // Checks all 256 entries of all 16 channels in every subsong, not only the channelCount
  // channels.
  for (size_t s = 0; s < song.subsongs.size(); ++s)
    for (int c = 0; c < kChannels; ++c)
      for (int k = 0; k < kLayoutEntries; ++k) {
        const LayoutEntry& e = song.subsongs[s].layout[size_t(c)][size_t(k)];
        if (e.pattern < 0 || e.pattern >= patternCount)
          return "subsong " + std::to_string(s) + " channel " + std::to_string(c) + " entry " +
                 std::to_string(k) + " names a missing pattern";
        if (e.length < 1 || e.length > 64)
          return "subsong " + std::to_string(s) + " channel " + std::to_string(c) + " entry " +
                 std::to_string(k) + " has length " + std::to_string(e.length);
      }
  // A cell's instrument may equal instrumentCount, because n names Instrument n-1.
  for (size_t i = 0; i < song.patterns.size(); ++i)
    if (song.patterns[i].instrument > instrumentCount)
      return "pattern " + std::to_string(i / kPatternRows) + " row " + std::to_string(i % kPatternRows) +
             " names a missing instrument";
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    const Instrument& in = *song.instruments[i];
    if (in.sharedSample != 0) {
      // The || stops before indexing when sharedSample lies outside 1..instrumentCount. Example:
      // sharedSample 2 requires Instrument 1 to have sample data of its own.
      if (in.sharedSample < 0 || in.sharedSample > instrumentCount ||
          !song.instruments[size_t(in.sharedSample - 1)]->HasSample())
        return "instrument " + std::to_string(i) + " shares a missing sample";
    }
  }
  return {};
}

}  // namespace sonimox
