// Digital Mugician import: songs become Subsongs, tracks Patterns (with transposed copies),
// instruments Instruments with converted waves or samples, and the module's arpeggio tables.
#include "files/dmu_import.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "model/pattern_commands.h"
#include "model/effect_types.h"
#include "files/byte_io.h"

namespace sonimox {

namespace {

// One title, step count and sequence per song: the header holds eight sequence lengths, and eight
// song headers follow it.
constexpr int kModuleSongs = 8;
// The 24-byte signature, then the arpeggio flag at 24, the track count at 26, eight 32-bit
// sequence lengths at 28 and four 32-bit counts at 60: 60 + 16 = 76.
constexpr size_t kHeaderSize = 76;
// Byte 3 is the song's step count and bytes 4 to 15 are its title.
constexpr size_t kSongHeaderSize = 16;
// One byte of track number and one signed byte of transpose for each of the four channels.
constexpr size_t kSequenceEntrySize = 8;
constexpr size_t kInstrumentSize = 16;
constexpr size_t kWaveformSize = 128;
// Start at 0, end at 4 and loop at 8, as big-endian offsets into the sample data, then a 20-byte
// name at 12.
constexpr size_t kSampleHeaderSize = 32;
constexpr size_t kTrackSize = 256;          // 64 rows x 4 bytes
constexpr size_t kArpeggioBlockSize = 256;  // 8 tables x 32 bytes
constexpr int kFirstSampleWave = 32;        // instrument byte 0 from here on names a sample header

// Modules come from machines with a few megabytes; larger files are refused unread.
constexpr size_t kMaxModuleBytes = size_t(64) << 20;
// A cell names at most 255 Instruments; more than that is no module but a damaged count.
constexpr uint32_t kMaxInstruments = 255;
// Layout entries name patterns in 16 bits.
constexpr size_t kMaxPatterns = 32767;
// Every sampled Instrument gets its own copy; refuse before allocating more than this in total.
constexpr uint64_t kMaxSampleFrames = uint64_t(1) << 27;

// Where each block of the module lies in the file image.
struct ModuleLayout {
  // Nonzero when a 256-byte arpeggio block ends the module; since the signature test demands a
  // zero byte 24, this is the value of byte 25.
  int16_t arpeggioFlag = 0;
  // Read as signed 16 bits and kept signed, so a negative count survives until ConvertMugician
  // refuses it.
  int32_t trackCount = 0;
  std::array<uint32_t, kModuleSongs> sequenceLength{};
  uint32_t instrumentCount = 0, waveformCount = 0, sampleHeaderCount = 0, sampleDataSize = 0;
  // Byte offsets of each block in the image, in file order; place clamps each one to the image
  // length.
  size_t songHeaders = 0;
  std::array<size_t, kModuleSongs> sequence{};
  size_t instruments = 0, waveforms = 0, sampleHeaders = 0, tracks = 0, sampleData = 0, arpeggios = 0;
};

// Big-endian, like the module's other multi-byte numbers.
uint32_t U32BE(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Reads the header and places every block; fails with code 1 or 3.
int ReadLayout(const uint8_t* image, size_t length, ModuleLayout& m) {
  // The signature test comes first, so an image without it fails with code 1 before any more bytes
  // are read.
  if (!IsMugicianModule(image, length)) return kMugicianNotModule;
  ByteReader r(image, length);
  if (!r.Seek(24) || !r.I16BE(m.arpeggioFlag)) return kMugicianReadError;
  int16_t tracks = 0;
  if (!r.I16BE(tracks)) return kMugicianReadError;
  m.trackCount = tracks;
  for (uint32_t& l : m.sequenceLength)
    if (!r.U32BE(l)) return kMugicianReadError;
  if (!r.U32BE(m.instrumentCount) || !r.U32BE(m.waveformCount) || !r.U32BE(m.sampleHeaderCount) ||
      !r.U32BE(m.sampleDataSize))
    return kMugicianReadError;

  // Every block is placed in 64 bits and checked against the image before anything is read.
  uint64_t pos = kHeaderSize;
  // Sets the block's offset to the running position, clamped to the image length, then advances
  // the position in 64 bits, so even a count of 0xFFFFFFFF times 128 bytes cannot wrap.
  auto place = [&](size_t& at, uint64_t size) {
    at = size_t(std::min<uint64_t>(pos, length));
    pos += size;
  };
  place(m.songHeaders, kModuleSongs * kSongHeaderSize);
  for (size_t k = 0; k < kModuleSongs; ++k)
    place(m.sequence[k], uint64_t(m.sequenceLength[k]) * kSequenceEntrySize);
  place(m.instruments, uint64_t(m.instrumentCount) * kInstrumentSize);
  place(m.waveforms, uint64_t(m.waveformCount) * kWaveformSize);
  place(m.sampleHeaders, uint64_t(m.sampleHeaderCount) * kSampleHeaderSize);
  // A negative track count places an empty block here.
  place(m.tracks, uint64_t(std::max(m.trackCount, 0)) * kTrackSize);
  place(m.sampleData, m.sampleDataSize);
  place(m.arpeggios, m.arpeggioFlag != 0 ? kArpeggioBlockSize : 0);
  // One test covers every block, because they lie back to back: a 200-byte file already fails at
  // the song headers, which end at 76 + 128 = 204.
  if (pos > length) return kMugicianReadError;
  return kMugicianOk;
}

// A module waveform as a 256-point wave. A number past the waveforms read gives all zeros.
enum class WaveForm { plain, pitch, volume };

// Each of the 128 signed bytes becomes two points: the byte itself and the mean of it and the next
// byte, wrapping from 127 to 0. The plain and volume forms scale by 256 and the pitch form by 32,
// so bytes 10 and 20 give 2560 and 3840 in plain form, and 320 and 480 in pitch form.
Wave ConvertWaveform(const uint8_t* image, const ModuleLayout& m, uint32_t number, WaveForm form) {
  Wave p{};
  if (number >= m.waveformCount) return p;
  const uint8_t* s = image + m.waveforms + size_t(number) * kWaveformSize;
  for (int n = 0; n < 128; ++n) {
    const int a = static_cast<int8_t>(s[n]);
    const int b = static_cast<int8_t>(s[(n + 1) % 128]);
    if (form == WaveForm::pitch) {
      p[size_t(2 * n)] = static_cast<int16_t>(a * 32);
      p[size_t(2 * n + 1)] = static_cast<int16_t>((a + b) * 16);
    } else {
      p[size_t(2 * n)] = static_cast<int16_t>(a * 256);
      p[size_t(2 * n + 1)] = static_cast<int16_t>(((a + b) * 256) / 2);
    }
  }
  // The volume form does not wrap: its last point repeats byte 127 instead of leaning toward byte
  // 0.
  if (form == WaveForm::volume) p[255] = p[254];
  return p;
}

// The wave effect of module effect numbers 0..15; every other number has none.
WaveEffectType EffectType(int effect) {
  using T = WaveEffectType;
  // Indexed by the module's effect number; Instruments changes the sources of numbers 1, 10, 13
  // and 8 after this lookup.
  static constexpr std::array<T, 16> kTypes = {
      T::None,  T::Averager, T::WaveMix,  T::Upsample, T::Upsample, T::Clipper,  T::None,   T::Negate,
      T::Sweep, T::None,     T::Averager, T::Morph,    T::Morph,    T::Averager, T::Negate, T::Negate,
  };
  return effect >= 0 && effect < 16 ? kTypes[size_t(effect)] : T::None;
}

// The pattern name of track t counts from 1 and wraps at 1000: track 0 is pat001 and track 999 is
// pat000.
std::string TrackPatternName(int track) {
  char name[16];
  std::snprintf(name, sizeof name, "pat%03d", (track + 1) % 1000);
  return name;
}

// The transpose is written as its low byte, so pattern 5 transposed by -2 is pat005T254. Each
// pattern and transpose pair gets its own name, which is what lets the name key the copies.
std::string TransposedName(int pattern, int transpose) {
  char name[32];
  std::snprintf(name, sizeof name, "pat%03dT%03d", pattern, transpose & 0xFF);
  return name;
}

// A module row holds note, instrument, effect and parameter bytes. Notes move up by 23 and 0 stays
// "no note", so note 1 becomes 24.
PatternCell ConvertRow(const uint8_t* row) {
  const uint8_t note = row[0], instrument = row[1], effect = row[2], param = row[3];
  PatternCell cell;
  cell.note = note != 0 ? static_cast<uint8_t>(note + 23) : 0;
  // Effects 1 to 63 bend toward note effect + 23, at a speed of the parameter times 5, cut to 8
  // bits and read as signed: parameter 30 gives 150, stored as -106.
  if (effect >= 1 && effect <= 63) {
    cell.param = static_cast<uint8_t>(effect + 23);
    cell.bendSpeed = static_cast<int8_t>(static_cast<uint8_t>(param * 5));
    cell.command = kCmdPitchBend;
  }
  if (effect == 74) {  // the target note, even when the row has none
    cell.param = static_cast<uint8_t>(note + 23);
    cell.bendSpeed = static_cast<int8_t>(static_cast<uint8_t>(param * 5));
    cell.note = 0;
    cell.command = 0;
  }
  // Effect 73 plays an arpeggio with the parameter as given. The three effect tests exclude one
  // another, so at most one of them sets the command.
  if (effect == 73) {
    cell.param = param;
    cell.command = kCmdArpeggio;
  }
  // The instrument number is kept as stored.
  cell.instrument = instrument;
  return cell;
}

// Fills one Song from one module image through the placed layout. ConvertMugician calls Subsongs,
// Patterns, Layouts, Instruments and Arpeggios in that order, because Layouts copies cells from
// the track patterns that Patterns made and appends its transposed copies behind them.
struct Converter {
  const uint8_t* image;
  const ModuleLayout& m;
  Song& song;
  // Keyed by TransposedName, so a track played with the same transpose in several places shares
  // one copy.
  std::unordered_map<std::string, int> transposed;  // name -> pattern of the copies made so far

  // The pattern that plays track `track` transposed by `d`, appending the copy when it is new.
  // -1 when the patterns would outgrow what a layout entry can name.
  int TransposedPattern(int q, int d) {
    const std::string name = TransposedName(q, d);
    if (auto it = transposed.find(name); it != transposed.end()) return it->second;
    // Layout entries store the pattern as an int16_t.
    if (song.patternNames.size() >= kMaxPatterns) return -1;
    const int index = static_cast<int>(song.patternNames.size());
    for (int r = 0; r < kPatternRows; ++r) {
      PatternCell cell = song.Cell(q, r);
      if (cell.note != 0) cell.note = static_cast<uint8_t>(cell.note + d);
      if (cell.param != 0) cell.param = static_cast<uint8_t>(cell.param + d);
      song.patterns.push_back(cell);
    }
    song.patternNames.push_back(name);
    transposed.emplace(name, index);
    return index;
  }

  // Subsong j takes its title from song header j; Layouts replaces the end point set here.
  void Subsongs(int count) {
    // The Song header is rebuilt from its defaults in the current version.
    song.header = SongHeader{};
    song.header.version = kSongVersion;
    song.subsongs.assign(size_t(count), Subsong{});
    for (int j = 0; j < count; ++j) {
      Subsong& sub = song.subsongs[size_t(j)];
      const uint8_t* title = image + m.songHeaders + size_t(j) * kSongHeaderSize + 4;
      // Zeroed first, so bytes past the 12 copied title bytes are zero.
      sub.name.fill(0);
      std::memcpy(sub.name.data(), title, 12);
      sub.endBar = 0;
      sub.endRow = 0;
    }
  }

  // Pattern 0 is a blank pattern named Empty, and track t becomes pattern t + 1, each row
  // converted by ConvertRow from its 4 bytes.
  void Patterns() {
    const int tracks = m.trackCount;
    song.patterns.assign(size_t(tracks + 1) * kPatternRows, PatternCell{});
    song.patternNames.clear();
    // Room for the track patterns only; transposed copies grow both lists later.
    song.patternNames.reserve(size_t(tracks) + 1);
    song.patternNames.push_back("Empty");
    for (int t = 0; t < tracks; ++t) {
      song.patternNames.push_back(TrackPatternName(t));
      const uint8_t* track = image + m.tracks + size_t(t) * kTrackSize;
      for (int r = 0; r < kPatternRows; ++r) song.Cell(t + 1, r) = ConvertRow(track + r * 4);
    }
  }

  // Each step writes one layout entry per channel. Conversion fails with code 2 at the first entry
  // that names a track past the track count or needs a copy past the pattern limit.
  int Layouts() {
    for (size_t j = 0; j < song.subsongs.size(); ++j) {
      // A step count past the stored sequence plays only what is stored.
      const int steps = static_cast<int>(
          std::min<uint32_t>(image[m.songHeaders + j * kSongHeaderSize + 3], m.sequenceLength[j]));
      Subsong& sub = song.subsongs[j];
      for (int k = 0; k < steps; ++k) {
        const uint8_t* entry = image + m.sequence[j] + size_t(k) * kSequenceEntrySize;
        for (int c = 0; c < 4; ++c) {
          // entry[2c] is the track and entry[2c+1] is its signed transpose.
          const int track = entry[2 * c];
          const int d = static_cast<int8_t>(entry[2 * c + 1]);
          if (track >= m.trackCount) return kMugicianBadHeader;
          // Without a transpose the channel plays the track's own pattern, track + 1; otherwise it
          // plays the shared copy.
          const int pattern = d == 0 ? track + 1 : TransposedPattern(track + 1, d);
          if (pattern < 0) return kMugicianBadHeader;
          sub.layout[size_t(c)][size_t(k)] = {static_cast<int16_t>(pattern), 64};
        }
      }
      // The whole sequence plays once, then play stops.
      sub.endBar = steps;
      sub.endRow = 0;
    }
    return kMugicianOk;
  }

  // Two passes: the first only checks, so a damaged sample header or too many frames fail before
  // song.instruments is cleared.
  int Instruments() {
    const uint32_t count = m.instrumentCount;
    // Guard every sample before allocating anything.
    uint64_t frames = 0;
    // Every sampled Instrument counts its own frames: two Instruments naming one header of 1000
    // frames count 2000.
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* in = image + m.instruments + size_t(i) * kInstrumentSize;
      // Byte 0 below 32 names a waveform; from 32 on it names sample header byte 0 - 32, so 33 is
      // header 1.
      if (in[0] < kFirstSampleWave) continue;
      const uint32_t h = in[0] - kFirstSampleWave;
      if (h >= m.sampleHeaderCount) return kMugicianBadHeader;
      const uint8_t* sh = image + m.sampleHeaders + size_t(h) * kSampleHeaderSize;
      const uint32_t start = U32BE(sh), end = U32BE(sh + 4);
      // The sample data block was checked to lie inside the image, so a start and end within its
      // size stay inside the image too.
      if (end < start || end > m.sampleDataSize) return kMugicianBadHeader;
      frames += end - start;
    }
    if (frames > kMaxSampleFrames) return kMugicianNoMemory;

    song.instruments.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* b = image + m.instruments + size_t(i) * kInstrumentSize;
      // Bytes 1, 4, 7, 8 and 9 go straight into the template's fields; bit 1 of byte 15 sets
      // amLoopPoint to 0.
      auto ins = std::make_unique<Instrument>(InstrumentTemplate());
      ins->waveform = 0;
      ins->wavelength = b[1];
      ins->amSpd = 1;
      ins->arpeggio = b[4];
      ins->fmDelay = b[7];
      ins->finetune = b[8];
      ins->fmLoopPoint = b[9];
      if (b[15] & 2) ins->amLoopPoint = 0;
      // A wave number of 0 in byte 2 or byte 5 counts as none and leaves amWave or fmWave at 0.
      ins->amWave = b[2] != 0 ? 2 : 0;
      ins->fmWave = b[5] != 0 ? 3 : 0;
      // Effect slot 0 writes wave 0 from waves 3 and 4, which are filled below from bytes 12 and
      // 13.
      EffectSlot& fx = ins->effects[0];
      fx.destWave = 0;
      fx.srcWave1 = 3;
      fx.srcWave2 = 4;
      fx.fxSpeed = b[14];
      fx.type = static_cast<int32_t>(EffectType(b[11]));
      // Effect numbers 1, 10 and 13, all Averager, take wave 0 as their first source instead.
      if (b[11] == 1 || b[11] == 10 || b[11] == 13) fx.srcWave1 = 0;
      // Effect 8, Sweep, gets a variable1 of 255.
      if (b[11] == 8) fx.variable1 = 255;
      // A sampled Instrument keeps the template's wave 0.
      if (b[0] < kFirstSampleWave) ins->waves[0] = ConvertWaveform(image, m, b[0], WaveForm::plain);
      ins->waves[1] = ConvertWaveform(image, m, b[2], WaveForm::volume);
      ins->waves[2] = ConvertWaveform(image, m, b[5], WaveForm::pitch);
      ins->waves[3] = ConvertWaveform(image, m, b[12], WaveForm::plain);
      ins->waves[4] = ConvertWaveform(image, m, b[13], WaveForm::plain);
      // The sample is copied into the Instrument. Points count from the sample's start, so
      // endPoint is its frame count and loopPoint is the loop offset minus the start.
      if (b[0] >= kFirstSampleWave) {
        const uint8_t* sh = image + m.sampleHeaders + size_t(b[0] - kFirstSampleWave) * kSampleHeaderSize;
        const uint32_t start = U32BE(sh), end = U32BE(sh + 4), loop = U32BE(sh + 8);
        ins->startPoint = 0;
        ins->endPoint = static_cast<int32_t>(end - start);
        ins->loopPoint = static_cast<int32_t>(loop - start);  // may lie before the start
        // A loop offset of 0 in the header means no loop.
        ins->loopFlg = loop != 0 ? 1 : 0;
        const uint8_t* data = image + m.sampleData + start;
        ins->sampleData.resize(end - start);
        // Signed bytes scale to 16 bits by a factor of 256: 0x7F gives 32512 and 0x80 gives
        // -32768.
        for (uint32_t k = 0; k < end - start; ++k)
          ins->sampleData[k] = static_cast<int16_t>(static_cast<int8_t>(data[k]) * 256);
        ins->sampleName.fill(0);
        std::memcpy(ins->sampleName.data(), sh + 12, 20);
      }
      song.instruments.push_back(std::move(ins));
    }
    // A Song needs an Instrument; a module without any gets one plain template Instrument.
    if (song.instruments.empty())
      song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
    return kMugicianOk;
  }

  // Without the flag the Song keeps the tables its caller installed. Each of the 8 module tables
  // is 32 bytes, of which the first kArpeggioSteps are read as signed steps; the rest of the
  // Song's tables stays 0.
  void Arpeggios() {
    if (m.arpeggioFlag == 0) return;
    song.arpeggioTables.fill(0);
    for (int t = 0; t < 8; ++t)
      for (int s = 0; s < kArpeggioSteps; ++s)
        song.arpeggioTables[size_t(t * kArpeggioSteps + s)] =
            static_cast<int8_t>(image[m.arpeggios + size_t(t) * 32 + size_t(s)]);
  }
};

}  // namespace

// Each code has its own Bummer text; only code 5 names the path, and a code outside the enum gives
// "Unknown error".
UserMessage MugicianResultMessage(int code, const std::string& path) {
  switch (code) {
    case kMugicianOk:
      return {};
    case kMugicianNotModule:
      return Bummer("The file is not a valid Digital Mugician File");
    case kMugicianBadHeader:
      return Bummer("Header information seems invalid");
    case kMugicianReadError:
      return Bummer("Load error occured");
    case kMugicianNoMemory:
      return Bummer("Memory allocation failed. Please free up some resources and try again.");
    case kMugicianCannotOpen:
      return Bummer("Couldn't open the file " + path);
  }
  return Bummer("Unknown error");
}

// The signature is 24 bytes and must be followed by a zero byte, so an image needs at least 25
// bytes.
bool IsMugicianModule(const uint8_t* image, size_t length) {
  return length >= 25 && std::memcmp(image, kMugicianSignature, 24) == 0 && image[24] == 0;
}

// Checks that need only the header come before anything in the Song changes: no song with a
// sequence, no track, or more than 255 Instruments give code 2.
int ConvertMugician(const uint8_t* image, size_t length, Song& song) {
  ModuleLayout m;
  if (const int code = ReadLayout(image, length, m); code != kMugicianOk) return code;
  int songs = 0;
  // A song counts when its sequence length is nonzero.
  for (uint32_t l : m.sequenceLength)
    if (l != 0) ++songs;
  if (songs == 0) return kMugicianBadHeader;
  // Without a track the Song would have a single pattern, which it cannot.
  if (m.trackCount <= 0) return kMugicianBadHeader;
  if (m.instrumentCount > kMaxInstruments) return kMugicianBadHeader;

  // Any allocation failure during conversion becomes code 4; the Song may then be partly filled.
  try {
    Converter c{image, m, song, {}};
    c.Subsongs(songs);
    c.Patterns();
    if (const int code = c.Layouts(); code != kMugicianOk) return code;
    if (const int code = c.Instruments(); code != kMugicianOk) return code;
    c.Arpeggios();
  } catch (const std::bad_alloc&) {
    return kMugicianNoMemory;
  }
  return kMugicianOk;
}

// The file is read whole, up to 64 MiB, and a larger one reports code 4 without being read.
// Converting into a local Song and moving it into out only on success leaves out unchanged on
// every failure.
int ReadMugicianFile(const std::string& path, Song& out) {
  try {
    std::vector<uint8_t> image;
    switch (ReadWholeFile(path, image, kMaxModuleBytes)) {
      case FileReadResult::ok:
        break;
      case FileReadResult::cannotOpen:
        return kMugicianCannotOpen;
      case FileReadResult::tooLarge:
        return kMugicianNoMemory;
      case FileReadResult::readError:
        return kMugicianReadError;
    }
    Song song;
    // Installed before converting, so these tables remain whenever the module has no arpeggio
    // block.
    InstallDefaultArpeggioTables(song);
    const int code = ConvertMugician(image.data(), image.size(), song);
    if (code == kMugicianOk) out = std::move(song);
    return code;
  } catch (const std::bad_alloc&) {
    return kMugicianNoMemory;
  }
}

}  // namespace sonimox
