// The Song document: its records, their limits and defaults, NewSong and FreeSong.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sonimox {

inline constexpr int kChannels = 16;          // channels of a Subsong layout and of the engine
inline constexpr int kLayoutEntries = 256;    // layout entries per channel
inline constexpr int kPatternRows = 64;       // rows per pattern and per bar
inline constexpr int kWaves = 16;             // waves per Instrument
inline constexpr int kWavePoints = 256;       // points per wave
inline constexpr int kEffectSlots = 4;        // effect slots per Instrument
inline constexpr int kArpeggioTables = 16;
inline constexpr int kArpeggioSteps = 16;
inline constexpr int kPresetWaveCount = 9;

inline constexpr int16_t kSongVersion = 3457;
inline constexpr int16_t kOldSongVersion = 3456;
inline constexpr int16_t kInstrumentVersion = 1235;
inline constexpr int16_t kOldInstrumentVersion = 1234;

// The song file's header as kept in memory. Its three counts are not kept: they are the sizes of
// the Song's vectors, written when the Song is saved.
struct SongHeader {
  int16_t version = kSongVersion;
  std::array<uint8_t, 2> padding{};
  std::array<uint8_t, 36> reserved{};  // kept as read, written back unchanged
};

struct LayoutEntry {
  int16_t pattern = 0;  // pattern played, 0..patternCount-1
  int16_t length = 64;  // rows played from its row 0, 1..64
  bool operator==(const LayoutEntry&) const = default;
};

using ChannelLayout = std::array<LayoutEntry, kLayoutEntries>;

struct Subsong {
  std::array<ChannelLayout, kChannels> layout{};
  std::array<uint8_t, kChannels> mute{};  // 1 = muted
  int32_t bpm = 120;
  int32_t groove = 0;  // 0 None, 1 Swing, 2 Shuffle, 3 Jerky
  int32_t startBar = 0;
  int32_t startRow = 0;
  int32_t endBar = 1;
  int32_t endRow = 0;
  int32_t loopBar = 0;
  int32_t loopRow = 0;
  int16_t songLoop = 0;
  std::array<char, 32> name{};  // NUL-terminated, at most 31 characters
  int16_t channelCount = 4;
  uint16_t echoDelay = 32768;  // frames
  std::array<uint8_t, kChannels> echo{};
  int16_t amplification = 100;  // percent
  std::array<uint8_t, 12> reserved{};
};

// Five bytes on disk and in memory: note, param, instrument, bendSpeed, command.
struct PatternCell {
  uint8_t note = 0;        // 0 = none
  uint8_t param = 0;       // command parameter; PITCHBEND target note
  uint8_t instrument = 0;  // 0 = keep, n = Instrument n-1
  int8_t bendSpeed = 0;    // PITCHBEND only
  uint8_t command = 0;     // PatternCommand 0..76
  bool operator==(const PatternCell&) const = default;
};
static_assert(sizeof(PatternCell) == 5);

struct EffectSlot {
  int32_t destWave = 0;  // 0-based
  int32_t srcWave1 = 0;  // 0-based
  int32_t srcWave2 = 0;  // 0-based
  int32_t oscWave = 0;   // 1-based, 0 = none
  int32_t variable1 = 0;
  int32_t variable2 = 0;
  int32_t fxSpeed = 0;
  int32_t oscSpeed = 0;
  int32_t type = 0;  // WaveEffectType, 0 = NONE
  uint8_t oscSelect = 0;
  uint8_t resetEffect = 0;
  std::array<uint8_t, 2> padding{};
  bool operator==(const EffectSlot&) const = default;
};

using Wave = std::array<int16_t, kWavePoints>;

struct Instrument {
  int16_t version = kInstrumentVersion;
  std::array<char, 32> name{};
  int16_t waveform = 0;  // 0-based
  int16_t wavelength = 256;
  int16_t masterVolume = 255;
  int16_t amWave = 0;  // 1-based, 0 = none
  int16_t amSpd = 1;
  int16_t amLoopPoint = 255;
  int16_t finetune = 0;
  int16_t fmWave = 0;  // 1-based, 0 = none
  int16_t fmSpd = 1;
  int16_t fmLoopPoint = 0;
  int16_t fmDelay = 0;
  int16_t arpeggio = 0;
  std::array<uint8_t, kWaves> resetWave{};
  int16_t panWave = 0;  // 1-based, 0 = none
  int16_t panSpd = 0;
  int16_t panLoopPoint = 0;
  std::array<uint8_t, 12> reserved1{};
  std::array<EffectSlot, kEffectSlots> effects{};
  std::array<char, 192> sampleName{};
  std::array<uint8_t, 50> reserved2{};
  int16_t sharedSample = 0;  // 0 = own sample, n = sample data of Instrument n-1
  int16_t loopFlg = 0;
  int16_t bidirLoopFlg = 0;
  int32_t startPoint = 0;  // frames
  int32_t loopPoint = 0;   // frames
  int32_t endPoint = 0;    // frames
  std::array<Wave, kWaves> waves{};
  // Signed 16-bit mono frames at 44100 Hz; empty = no sample of its own.
  std::vector<int16_t> sampleData;

  bool HasSample() const { return !sampleData.empty(); }
  // Size of the sample data in bytes, as the record stores it.
  int32_t sampleSize() const { return static_cast<int32_t>(sampleData.size() * 2); }
  int32_t SampleFrames() const { return static_cast<int32_t>(sampleData.size()); }
};

struct Song {
  SongHeader header;
  std::vector<Subsong> subsongs;
  std::vector<PatternCell> patterns;  // patternCount x 64 cells
  std::vector<std::string> patternNames;
  // Owned one by one so that an Instrument (and its sample) stays where it is while others are added.
  std::vector<std::unique_ptr<Instrument>> instruments;
  std::array<int8_t, kArpeggioTables * kArpeggioSteps> arpeggioTables{};
  int currentSubsong = 0;
  int currentPattern = 0;
  int currentInstrument = 0;

  int PatternCount() const { return static_cast<int>(patterns.size() / kPatternRows); }
  int SubsongCount() const { return static_cast<int>(subsongs.size()); }
  int InstrumentCount() const { return static_cast<int>(instruments.size()); }

  PatternCell& Cell(int pattern, int row) { return patterns[size_t(pattern) * kPatternRows + size_t(row)]; }
  const PatternCell& Cell(int pattern, int row) const {
    return patterns[size_t(pattern) * kPatternRows + size_t(row)];
  }
  Subsong& CurrentSubsong() { return subsongs[size_t(currentSubsong)]; }
  const Subsong& CurrentSubsong() const { return subsongs[size_t(currentSubsong)]; }
  Instrument& Instr(int index) { return *instruments[size_t(index)]; }
  const Instrument& Instr(int index) const { return *instruments[size_t(index)]; }
};

// Which sample data an Instrument plays. Index of the Instrument that owns it: the Instrument
// itself when it shares nothing, Instrument sharedSample - 1 when that exists, -1 when
// sharedSample names no Instrument (a damaged file) or `instrument` is out of range.
int PlayedSampleOwner(const Song& song, int instrument);
// The frames Instrument `instrument` plays (possibly empty), nullptr when it names none.
const std::vector<int16_t>* PlayedSample(const Song& song, int instrument);
std::vector<int16_t>* PlayedSample(Song& song, int instrument);
// The number of frames it plays, 0 for none.
int PlayedFrames(const Song& song, int instrument);

// The built-in record that a new Instrument copies.
const Instrument& InstrumentTemplate();

struct PresetWave {
  std::string_view name;
  Wave points;
};
// "ZERO", "ZERO2", "ZERO3", "SQUARE", "SAW", "TRIANGLE", "SINE", "3RD SINE", "5TH SINE".
const std::array<PresetWave, kPresetWaveCount>& PresetWaves();

// Installs the default arpeggio tables (program start, Clear All, before a song file is read).
void InstallDefaultArpeggioTables(Song& song);
const std::array<int8_t, kArpeggioTables * kArpeggioSteps>& DefaultArpeggioTables();

// Builds the default Song into `song`, replacing whatever it held. Leaves the arpeggio tables.
// The engine-side part (channel reset, ticks per row, global volume) is the engine's NewSong.
void NewSong(Song& song);
// Releases every allocation; counts are left as they were. A second call does nothing.
void FreeSong(Song& song);
// A deep copy, every Instrument and sample included (work on a copy, such as measuring a play).
Song CopySong(const Song& song);

// "---" for 0, "C-0" .. "B-A" for 1..131, "???" above.
std::string NoteName(int note);

// Copies text into a fixed NUL-terminated field, cut to the field size less one, rest zeroed.
template <size_t N>
void SetFixedString(std::array<char, N>& field, std::string_view text) {
  field.fill(0);
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  for (size_t i = 0; i < n; ++i) field[i] = text[i];
}
// Reads a fixed field up to its first NUL (or its end).
template <size_t N>
std::string FixedString(const std::array<char, N>& field) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field.data(), n);
}

// Checks the invariants every editing operation keeps; returns an empty string when all hold,
// otherwise a description of the first one broken (for tests and debug checks).
std::string CheckSongInvariants(const Song& song);

}  // namespace sonimox
