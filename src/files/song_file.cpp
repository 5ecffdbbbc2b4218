// The song file (.sms): header, Subsongs with their layouts, pattern cells, pattern names,
// Instruments with their samples, arpeggio tables. Every count and length is checked against
// the bytes that remain before anything is allocated.
#include "files/song_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <new>

#include "files/atomic_file.h"
#include "files/byte_io.h"
#include "files/records.h"
#include "files/zip_song.h"
#include "model/record_layout.h"

namespace sonimox {

namespace hdr = record::header;
namespace sub = record::subsong;
namespace ins = record::instrument;

namespace {

// One Subsong on disk is its record followed by kChannels layouts of kLayoutEntries entries each.
// The static_assert holds this size fixed, because the minimum-size check in ParseSong depends on
// it.
constexpr uint64_t kSubsongBytes = sub::kSize + uint64_t(kChannels) * kLayoutEntries * record::layout_entry::kSize;
// One byte per step of every arpeggio table; the tables are read and written as one raw block.
constexpr uint64_t kArpeggioBytes = kArpeggioTables * kArpeggioSteps;
static_assert(kSubsongBytes == 16564);

// Copies the array's storage bytes in host memory order. It applies no little-endian conversion,
// so arrays with elements wider than a byte are stored as they lie in memory.
template <typename Array>
void GetBytes(const uint8_t* p, Array& field) {
  std::copy(p, p + sizeof(field), reinterpret_cast<uint8_t*>(field.data()));
}
template <typename Array>
void PutBytes(uint8_t* p, const Array& field) {
  const auto* b = reinterpret_cast<const uint8_t*>(field.data());
  std::copy(b, b + sizeof(field), p);
}

// Fills every Subsong field except the layouts, which follow the record on disk and are read by
// ParseSong.
void ReadSubsongRecord(const uint8_t* r, Subsong& s) {
  // The 16 layout references at the start carry nothing on disk.
  GetBytes(r + sub::kMute, s.mute);
  s.bpm = GetI32(r + sub::kBpm);
  s.groove = GetI32(r + sub::kGroove);
  s.startBar = GetI32(r + sub::kStartBar);
  s.startRow = GetI32(r + sub::kStartRow);
  s.endBar = GetI32(r + sub::kEndBar);
  s.endRow = GetI32(r + sub::kEndRow);
  s.loopBar = GetI32(r + sub::kLoopBar);
  s.loopRow = GetI32(r + sub::kLoopRow);
  s.songLoop = GetI16(r + sub::kSongLoop);
  GetBytes(r + sub::kName, s.name);
  s.channelCount = GetI16(r + sub::kChannelCount);
  s.echoDelay = GetU16(r + sub::kEchoDelay);
  GetBytes(r + sub::kEcho, s.echo);
  s.amplification = GetI16(r + sub::kAmplification);
  GetBytes(r + sub::kReserved, s.reserved);
}

// Writes the same offsets that ReadSubsongRecord reads, so a Subsong read and written back keeps
// its bytes, reserved ones included.
void WriteSubsongRecord(ByteWriter& w, const Subsong& s) {
  uint8_t r[sub::kSize] = {};  // layout placeholder stays zero
  PutBytes(r + sub::kMute, s.mute);
  PutI32(r + sub::kBpm, s.bpm);
  PutI32(r + sub::kGroove, s.groove);
  PutI32(r + sub::kStartBar, s.startBar);
  PutI32(r + sub::kStartRow, s.startRow);
  PutI32(r + sub::kEndBar, s.endBar);
  PutI32(r + sub::kEndRow, s.endRow);
  PutI32(r + sub::kLoopBar, s.loopBar);
  PutI32(r + sub::kLoopRow, s.loopRow);
  PutI16(r + sub::kSongLoop, s.songLoop);
  PutBytes(r + sub::kName, s.name);
  PutI16(r + sub::kChannelCount, s.channelCount);
  PutU16(r + sub::kEchoDelay, s.echoDelay);
  PutBytes(r + sub::kEcho, s.echo);
  PutI16(r + sub::kAmplification, s.amplification);
  PutBytes(r + sub::kReserved, s.reserved);
  w.Bytes(r, sizeof(r));
}

// Only counts references and repairs nothing. It counts layout entries whose pattern is outside
// 0..PatternCount-1 and cell instrument numbers above InstrumentCount; numbers up to
// InstrumentCount itself are not counted. It also counts instruments that set sharedSample but
// have no sample to play, and sample points outside 0..frames.
void CountDanglingReferences(const Song& song, SongLoadResult& result) {
  const int patterns = song.PatternCount();
  for (const Subsong& s : song.subsongs)
    for (const ChannelLayout& layout : s.layout)
      for (const LayoutEntry& e : layout)
        if (e.pattern < 0 || e.pattern >= patterns) ++result.danglingLayoutEntries;
  for (const PatternCell& c : song.patterns)
    if (c.instrument > song.InstrumentCount()) ++result.danglingCellInstruments;
  for (int i = 0; i < song.InstrumentCount(); ++i) {
    const Instrument* in = &song.Instr(i);
    const std::vector<int16_t>* played = PlayedSample(song, i);
    const bool none = !played || played->empty();
    if (in->sharedSample != 0 && none) ++result.danglingSharedSamples;
    if (none) continue;
    const int64_t frames = int64_t(played->size());
    // A point equal to the frame count is allowed. With 1000 frames, an endPoint of 1000 passes
    // and 1001 is counted.
    auto outside = [frames](int32_t p) { return p < 0 || p > frames; };
    if (outside(in->startPoint) || outside(in->loopPoint) || outside(in->endPoint)) ++result.samplePointsOutside;
  }
}

// The parse proper; throws std::bad_alloc when an allocation fails.
int ParseSong(ByteReader& r, Song& song, SongLoadResult& result) {
  // Reads in file order: version, header, counts, Subsongs with their layouts, cells, pattern
  // names, Instruments with their samples, and arpeggio tables. Each Take or read returns null or
  // false when too few bytes remain, which ends the parse as corrupt.
  int16_t version = 0;
  if (!r.I16LE(version)) return kSongCorrupt;
  // A file too short to hold a version is corrupt; any version other than the two known ones is
  // not a song.
  if (version != kOldSongVersion && version != kSongVersion) return kSongNotValid;
  SongHeader& h = song.header;
  h.version = version;
  int32_t patternCount = 0, subsongCount = 0, instrumentCount = 0;
  if (!r.Bytes(h.padding.data(), h.padding.size()) || !r.I32LE(patternCount) || !r.I32LE(subsongCount) ||
      !r.I32LE(instrumentCount) || !r.Bytes(h.reserved.data(), h.reserved.size()))
    return kSongCorrupt;
  // A song needs at least 2 patterns, 1 Subsong and 1 Instrument.
  if (patternCount < 2 || subsongCount < 1 || instrumentCount < 1) return kSongCorrupt;
  // The smallest file these counts need (every name at least its zero byte, no samples).
  const uint64_t least = uint64_t(subsongCount) * kSubsongBytes +
                         uint64_t(patternCount) * (record::cell::kPatternSize + 4 + 1) +
                         uint64_t(instrumentCount) * ins::kSize + kArpeggioBytes;
  // The counts are checked against the bytes left before any resize, so a forged count cannot
  // force a huge allocation. Each pattern needs its cells, a 4-byte name length and at least the
  // name's zero byte. The sum is taken in 64 bits so that large counts cannot overflow.
  if (least > r.Remaining()) return kSongCorrupt;

  song.subsongs.resize(size_t(subsongCount));
  for (Subsong& s : song.subsongs) {
    const uint8_t* rec = r.Take(sub::kSize);
    if (!rec) return kSongCorrupt;
    ReadSubsongRecord(rec, s);
    for (ChannelLayout& layout : s.layout) {
      const uint8_t* p = r.Take(kLayoutEntries * record::layout_entry::kSize);
      if (!p) return kSongCorrupt;
      for (LayoutEntry& e : layout) {
        e.pattern = GetI16(p + record::layout_entry::kPattern);
        e.length = GetI16(p + record::layout_entry::kLength);
        // Every layout entry's length must be 1..kPatternRows; an entry outside that range makes
        // the whole file corrupt.
        if (e.length < 1 || e.length > kPatternRows) return kSongCorrupt;
        p += record::layout_entry::kSize;
      }
    }
  }

  // Each pattern holds kPatternRows cells of record::cell::kSize bytes each, all taken in one
  // block.
  const size_t cellCount = size_t(patternCount) * kPatternRows;
  const uint8_t* cells = r.Take(cellCount * record::cell::kSize);
  if (!cells) return kSongCorrupt;
  song.patterns.resize(cellCount);
  for (size_t i = 0; i < cellCount; ++i) {
    const uint8_t* c = cells + i * record::cell::kSize;
    PatternCell& cell = song.patterns[i];
    cell.note = c[record::cell::kNote];
    cell.param = c[record::cell::kParam];
    cell.instrument = c[record::cell::kInstrument];
    // Only bendSpeed is signed; the other cell bytes are unsigned.
    cell.bendSpeed = static_cast<int8_t>(c[record::cell::kBendSpeed]);
    cell.command = c[record::cell::kCommand];
  }

  song.patternNames.resize(size_t(patternCount));
  for (std::string& name : song.patternNames) {
    int32_t n = 0;
    // The stored length counts the zero byte, so it must be at least 1 and fit in the bytes left.
    // The name stops at the first zero byte: n = 5 with "ab\0cd" gives "ab".
    if (!r.I32LE(n) || n < 1 || size_t(n) > r.Remaining()) return kSongCorrupt;
    const auto* p = reinterpret_cast<const char*>(r.Take(size_t(n)));
    name.assign(p, std::find(p, p + n, '\0'));
  }

  song.instruments.reserve(size_t(instrumentCount));
  for (int i = 0; i < instrumentCount; ++i) {
    const uint8_t* rec = r.Take(ins::kSize);
    if (!rec) return kSongCorrupt;
    auto in = std::make_unique<Instrument>();
    const InstrumentRecordInfo info = ReadInstrumentRecord(rec, *in);
    // Old-version records have no valid point fields. After clearing them, endPoint becomes the
    // frame count, so 2000 sample bytes give an endPoint of 1000.
    if (version == kOldSongVersion) {
      ClearOldSampleFields(*in);
      if (info.sampleMarker != 0) in->endPoint = info.sampleSize / 2;
    }
    if (info.sampleMarker != 0) {
      // The sample size must be non-negative, even (two bytes per frame) and no larger than the
      // bytes left.
      if (info.sampleSize < 0 || info.sampleSize % 2 != 0 || size_t(info.sampleSize) > r.Remaining())
        return kSongCorrupt;
      ReadSampleFrames(r.Take(size_t(info.sampleSize)), size_t(info.sampleSize) / 2, *in);
    }
    song.instruments.push_back(std::move(in));
  }

  // The arpeggio tables must be present; any bytes after them are ignored.
  if (!r.Bytes(song.arpeggioTables.data(), kArpeggioBytes)) return kSongCorrupt;

  h.version = kSongVersion;  // the records are now in this version's layout
  CountDanglingReferences(song, result);
  return kSongLoaded;
}

// Reads only the first two bytes, so a file too large to load can still be told apart as a song or
// not.
int16_t PeekVersion(const std::string& path, bool& ok) {
  std::vector<uint8_t> head;
  ok = ReadFilePrefix(path, head, 2) == FileReadResult::ok && head.size() == 2;
  return ok ? GetI16(head.data()) : 0;
}

SongLoadResult ReadPlainSongFile(const std::string& path, Song& song) {
  SongLoadResult result;
  std::vector<uint8_t> bytes;
  try {
    switch (ReadWholeFile(path, bytes, kMaxSongFileBytes)) {
      case FileReadResult::ok: break;
      case FileReadResult::cannotOpen: result.code = kSongCannotOpen; return result;
      case FileReadResult::readError: result.code = kSongCorrupt; return result;
      case FileReadResult::tooLarge: {
        bool ok = false;
        const int16_t v = PeekVersion(path, ok);
        // An unreadable head is corrupt and a foreign version is not a song; a known version that
        // is too large is reported as out of memory.
        result.code = !ok ? kSongCorrupt : (v != kSongVersion && v != kOldSongVersion) ? kSongNotValid : kSongNoMemory;
        return result;
      }
    }
  } catch (const std::bad_alloc&) {
    result.code = kSongNoMemory;
    return result;
  }
  return ReadSongImage(bytes.data(), bytes.size(), song);
}

}  // namespace

// Parses into a local Song and moves it into `out` only on success, so a failure leaves the
// caller's Song as it was.
SongLoadResult ReadSongImage(const uint8_t* data, size_t size, Song& out) {
  SongLoadResult result;
  try {
    Song song;
    ByteReader r(data, size);
    result.code = ParseSong(r, song, result);
    if (result.code == kSongLoaded) out = std::move(song);
  } catch (const std::bad_alloc&) {
    result = SongLoadResult{};
    result.code = kSongNoMemory;
  }
  // On any failure, only the code is kept and the dangling-reference counts are dropped.
  if (result.code != kSongLoaded) result = SongLoadResult{result.code};
  return result;
}

SongLoadResult ReadSongFile(const std::string& path, Song& out, const SongLoadOptions& options) {
  // The archive's temporary directory is removed when this scope ends, whatever the outcome.
  UnpackedArchive archive;
  std::string songPath = path;
  // A .zip path is unpacked first. An unpack failure returns its own code, otherwise the song
  // inside the archive is read from the temporary directory.
  if (IsZipPath(path)) {
    SongLoadResult result;
    result.code = UnpackZippedSong(path, options, archive);
    if (result.code != kSongLoaded) return result;
    songPath = archive.SongPath();
  }
  return ReadPlainSongFile(songPath, out);
}

// The header always gets the current version, and the counts are taken from the vector sizes. Each
// Instrument record keeps its own version field.
std::vector<uint8_t> SongFileImage(const Song& song) {
  ByteWriter w;
  const SongHeader& h = song.header;
  uint8_t header[hdr::kSize] = {};
  PutI16(header + hdr::kVersion, kSongVersion);
  PutBytes(header + hdr::kPadding, h.padding);
  // The pattern count is taken from patternNames, not from the cells, so the two must agree for
  // the file to read back.
  PutI32(header + hdr::kPatternCount, static_cast<int32_t>(song.patternNames.size()));
  PutI32(header + hdr::kSubsongCount, static_cast<int32_t>(song.subsongs.size()));
  PutI32(header + hdr::kInstrumentCount, static_cast<int32_t>(song.instruments.size()));
  PutBytes(header + hdr::kReserved, h.reserved);
  w.Bytes(header, sizeof(header));

  for (const Subsong& s : song.subsongs) {
    WriteSubsongRecord(w, s);
    for (const ChannelLayout& layout : s.layout)
      for (const LayoutEntry& e : layout) {
        w.I16LE(e.pattern);
        w.I16LE(e.length);
      }
  }
  for (const PatternCell& c : song.patterns) {
    w.U8(c.note);
    w.U8(c.param);
    w.U8(c.instrument);
    w.I8(c.bendSpeed);
    w.U8(c.command);
  }
  for (const std::string& name : song.patternNames) {
    // A name is kept up to its first zero byte, as it is read back.
    const size_t n = std::min(name.size(), name.find('\0'));
    // The stored length includes the zero byte: "Lead" is written as length 5, then 4 bytes, then
    // 0.
    w.I32LE(static_cast<int32_t>(n + 1));
    w.Bytes(name.data(), n);
    w.U8(0);
  }
  for (const auto& in : song.instruments) {
    WriteInstrumentRecord(w, *in, in->version);
    WriteSampleFrames(w, *in);
  }
  w.Bytes(song.arpeggioTables.data(), song.arpeggioTables.size());
  return std::move(w.Buffer());
}

// The whole image is built before any file is touched. An allocation failure is recorded as ENOMEM
// and reported as a write error, so an existing file stays as it was.
SongSaveCode SaveSong(const Song& song, const std::string& path, WriteFailure* failure) {
  std::vector<uint8_t> image;
  try {
    image = SongFileImage(song);
  } catch (const std::bad_alloc&) {
    NoteWriteFailure(failure, path, ENOMEM);
    return kSongWriteError;
  }
  switch (WriteFileAtomically(path, image, failure)) {
    case FileWriteResult::ok: return kSongSaved;
    case FileWriteResult::cannotCreate: return kSongCannotCreate;
    case FileWriteResult::writeError: return kSongWriteError;
  }
  return kSongWriteError;
}

// Codes not listed, including kSongLoaded, give an empty message.
UserMessage SongLoadMessage(int code) {
  switch (code) {
    case kSongNoMemory:
      return Bummer("Not enough memory.\nTry closing some programs first or reset your computer");
    case kSongNotValid: return Bummer("Couldn't load song.\nThe file you specified isn't a valid Sonimox song");
    case kSongCorrupt: return Bummer("Couldn't load song.\nThe file is corrupt");
    case kSongCannotOpen:
      return Bummer("Couldn't load song.\nCheck if the filename or filelocation is valid");
    case kZipNoTempDir: return Bummer("Couldn't create a temporary directory to unzip in...");
    case kZipCannotUnzip:
      return Bummer("Error trying to unzip.\nAre you sure the Info-zip DLL(unzip32.dll) is in the active path?...");
    case kZipNoSong: return Bummer("The archive does not contain a Sonimox song");
    default: return {};
  }
}

UserMessage SongSaveMessage(SongSaveCode code, const WriteFailure& failure) {
  switch (code) {
    case kSongCannotCreate:
      return NamingFile(Bummer("Couldn't save song.\nCheck if the filename or filelocation is valid"),
                        failure);
    case kSongWriteError:
      return NamingFile(
          Bummer("Couldn't save song.\nCheck if there's still enough diskspace left and try again"), failure);
    default: return {};
  }
}

// The ".zip" ending is matched without regard to case, and the path needs at least four
// characters. "SONG.ZIP" and even ".zip" match; "zip" does not.
bool IsZipPath(std::string_view path) {
  if (path.size() <= 3) return false;
  const std::string_view tail = path.substr(path.size() - 4);
  static constexpr char kZip[] = ".zip";
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kZip[i]) return false;
  return true;
}

}  // namespace sonimox
