// Sample load (the plain WAV frame for frame, other forms converted) and save.
#include "files/wav_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "files/atomic_file.h"
#include "files/byte_io.h"
#include "files/sample_decode.h"
#include "model/song_text.h"

namespace sonimox {

namespace {

// A sample is stored with a 32-bit byte count; files beyond this are refused before reading.
constexpr size_t kMaxWaveFileBytes = size_t(1) << 30;

// Compares exactly four bytes, so the caller must make sure four bytes can be read at `p`.
bool IdIs(const uint8_t* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

// Reads four bytes little-endian without a bounds check; callers check the length first. For
// example, the bytes 24 00 00 00 give 36.
uint32_t U32At(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A 16-bit little-endian value at `offset` of the image; bytes past its end read as 0.
uint16_t U16AtOrZero(const uint8_t* image, size_t length, size_t offset) {
  const uint8_t lo = offset < length ? image[offset] : 0;
  const uint8_t hi = offset + 1 < length ? image[offset + 1] : 0;
  return static_cast<uint16_t>(lo | (hi << 8));
}

// A negative index is refused before the cast to size_t, where it would otherwise wrap to a huge
// value and pass the size test.
bool ValidInstrument(const Song& song, int index) {
  return index >= 0 && size_t(index) < song.instruments.size();
}

}  // namespace

bool FindWaveChunks(const uint8_t* image, size_t length, WaveChunks& out) {
  if (length < 12 || !IdIs(image, "RIFF") || !IdIs(image + 8, "WAVE")) return false;
  // 64-bit so that a RIFF size near 4 GiB does not wrap the walk's end.
  const uint64_t end = 8 + uint64_t(U32At(image + 4));
  bool haveFmt = false, haveData = false;
  uint64_t pos = 12;
  // The walk ends at the RIFF size's end, even when the image holds more, or as soon as both
  // chunks are known. Chunks after "data" are only read when "fmt " comes later.
  while (pos < end && !(haveFmt && haveData)) {
    // A chunk header cut short by the image's end fails the whole walk rather than ending it.
    if (pos + 8 > length) return false;
    const uint8_t* header = image + pos;
    const uint32_t size = U32At(header + 4);
    // Both sides are 64-bit, so a chunk size near 4 GiB cannot wrap past the test. A body that
    // overruns the image fails even when the RIFF size claims room for it.
    if (pos + 8 + size > length) return false;
    if (IdIs(header, "fmt ")) {
      // The size test comes before the first-chunk test, so a short second "fmt " chunk met before
      // "data" also fails the walk.
      if (size < 14) return false;
      if (!haveFmt) {
        out.fmtOffset = size_t(pos + 8);
        out.fmtSize = size;
        haveFmt = true;
      }
    } else if (IdIs(header, "data") && !haveData) {
      out.dataOffset = size_t(pos + 8);
      out.dataSize = size;
      haveData = true;
    }
    // Chunks are padded to an even length: a 3-byte chunk at 12 moves `pos` to 12 + 8 + 3 + 1 =
    // 24. The pad byte itself is not checked here; the next header test catches a pad byte that
    // runs past the end.
    pos += 8 + uint64_t(size) + (size & 1u);
  }
  return haveFmt && haveData;
}

UserMessage WavResultMessage(int code, const WriteFailure& failure) {
  // Only kWavCannotSave uses `failure`; a code outside the enum falls through to "Unknown error".
  switch (code) {
    case kWavOk:
      return {};
    case kWavCannotLoad:
      return Bummer("Couldn't load sample");
    case kWavOutOfMemory:
      return Bummer("Out of memory error");
    case kWavNotValid:
      return Bummer("Not a valid Wave format sample");
    case kWavNotMono:
      return Bummer(
          "At this time, Sonimox only supports 1 channel samples.\nPlease convert them to mono before using "
          "them");
    case kWavNotPcm:
      return Bummer(
          "At this time, Sonimox only supports the 'Windows PCM' subtype of WAV.\nPlease convert them to PCM "
          "before using them");
    case kWavNot16Bit:
      return Bummer(
          "At this time, Sonimox only supports 16 bits samples.\nPlease convert them to 16 bit before using "
          "them");
    case kWavNoSampleMemory:
      return Bummer("Not enough memory error");
    case kWavCannotSave:
      return NamingFile(Bummer("Couldn't save sample"), failure);
    case kWavNotReadable:
      return Bummer("Couldn't load sample.\nSonimox reads WAV, AIFF, FLAC and Ogg Vorbis samples");
  }
  return Bummer("Unknown error");
}

int CheckWaveImage(const uint8_t* image, size_t length, WaveChunks& chunks) {
  // A data chunk of one byte holds no frame; it is as empty as one of none.
  if (!FindWaveChunks(image, length, chunks) || chunks.dataSize < 2) return kWavNotValid;
  // The "fmt " chunk is at least 14 bytes, so its first four bytes are inside the image.
  const uint8_t* fmt = image + chunks.fmtOffset;
  const uint16_t formatTag = static_cast<uint16_t>(fmt[0] | (fmt[1] << 8));
  const uint16_t channels = static_cast<uint16_t>(fmt[2] | (fmt[3] << 8));
  // A 14- or 15-byte "fmt " chunk has its bit count in whatever follows it in the file.
  const uint16_t bits = U16AtOrZero(image, length, chunks.fmtOffset + 14);
  // The order of tests decides the code: a stereo 8-bit non-PCM file reports kWavNotMono.
  if (channels != 1) return kWavNotMono;
  if (formatTag != 1) return kWavNotPcm;
  if (bits != 16) return kWavNot16Bit;
  return kWavOk;
}

int ReadSampleImage(const uint8_t* image, size_t length, std::vector<int16_t>& frames) {
  WaveChunks chunks;
  if (const int code = CheckWaveImage(image, length, chunks); code != kWavOk) return code;
  // An odd last byte is no whole frame and is dropped.
  const size_t count = chunks.dataSize / 2;
  const uint8_t* data = image + chunks.dataOffset;
  // The frames are decoded into a separate vector and swapped in only on success, so `frames`
  // keeps its old contents on a refusal.
  std::vector<int16_t> copy;
  try {
    copy.resize(count);
  } catch (const std::bad_alloc&) {
    // Swapping with an empty vector releases the old storage as well as emptying it.
    std::vector<int16_t>().swap(frames);
    return kWavNoSampleMemory;
  }
  // Each byte pair is read as an unsigned value, then as signed: bytes 00 80 give 0x8000, which is
  // -32768.
  for (size_t k = 0; k < count; ++k)
    copy[k] = static_cast<int16_t>(uint16_t(data[2 * k] | (data[2 * k + 1] << 8)));
  frames.swap(copy);
  return kWavOk;
}

int ReadSampleBytes(const uint8_t* image, size_t length, LoadedSample& out) {
  // Only form and problem are cleared here; frames are set only on the paths below.
  out.form.clear();
  out.problem.clear();
  WaveChunks chunks;
  const int plain = CheckWaveImage(image, length, chunks);
  if (plain == kWavOk) {
    // Mono 16-bit PCM: taken frame for frame, then brought to 44100 Hz when it names another rate.
    const uint32_t rate = U32At(image + chunks.fmtOffset + 4);
    std::vector<int16_t> frames;
    const int code = ReadSampleImage(image, length, frames);
    // A rate of 0 cannot be converted, so it is taken as 44100. On kWavNoSampleMemory the empty
    // vector still replaces out.frames.
    if (code != kWavOk || rate == 44100 || rate == 0) {
      out.frames = std::move(frames);
      return code;
    }
    std::vector<float> in, converted;
    try {
      in.resize(frames.size());
      // Frames are scaled by 1/32768: -32768 becomes -1.0 and 16384 becomes 0.5.
      std::transform(frames.begin(), frames.end(), in.begin(), [](int16_t f) { return float(f) / 32768.0f; });
      // The int16 copy is released before resampling so that both buffers are not held at their
      // peak.
      std::vector<int16_t>().swap(frames);
      // The length after conversion is estimated in double: 48000 frames at 22050 Hz would become
      // 96000 frames. Anything above kMaxSampleFrames is refused before converting.
      if (double(in.size()) * 44100.0 / rate > double(kMaxSampleFrames)) {
        out.problem = "it is longer than the longest sample Sonimox holds";
        return kWavNotReadable;
      }
      // A conversion that fails is reported as out of memory.
      if (!ConvertTo44100(in, rate, converted)) return kWavOutOfMemory;
      std::vector<float>().swap(in);
      // The resize happens inside the try, so a failed allocation becomes kWavOutOfMemory rather
      // than an exception.
      out.frames.resize(converted.size());
    } catch (const std::bad_alloc&) {
      return kWavOutOfMemory;
    }
    std::transform(converted.begin(), converted.end(), out.frames.begin(), FrameOf);
    // Gives, for example, "mono 22050 Hz 16-bit". A non-empty form is what makes
    // SampleConvertedText report a conversion.
    out.form = "mono " + std::to_string(rate) + " Hz 16-bit";
    return kWavOk;
  }
  // Every image that fails the plain check goes to the general decoder, including RIFF/WAVE files
  // in other formats.
  DecodedSample decoded;
  const int code = DecodeSampleImage(image, length, decoded);
  // The decoder's problem text is kept even on failure so that SampleLoadMessage can show it.
  out.problem = std::move(decoded.problem);
  if (code == kWavOk) {
    out.frames = std::move(decoded.frames);
    out.form = std::move(decoded.form);
    return kWavOk;
  }
  // A RIFF/WAVE file whose chunks are broken keeps the WAV message.
  if (code == kWavNotReadable && plain == kWavNotValid && length >= 12 && IdIs(image, "RIFF") &&
      IdIs(image + 8, "WAVE"))
    return kWavNotValid;
  return code;
}

int ReadSampleFile(const std::string& path, LoadedSample& out) {
  std::vector<uint8_t> image;
  try {
    // The size limit is passed to the read, so a file that is too large is refused before its
    // bytes are loaded. It is reported as out of memory.
    switch (ReadWholeFile(path, image, kMaxWaveFileBytes)) {
      case FileReadResult::ok:
        break;
      case FileReadResult::tooLarge:
        return kWavOutOfMemory;
      case FileReadResult::cannotOpen:
      case FileReadResult::readError:
        return kWavCannotLoad;
    }
  } catch (const std::bad_alloc&) {
    return kWavOutOfMemory;
  }
  // The result is decoded into a local, so `out`'s frames, name and form are untouched on a
  // refusal; only `problem` is always replaced.
  LoadedSample read;
  const int code = ReadSampleBytes(image.data(), image.size(), read);
  out.problem = std::move(read.problem);
  // kWavNoSampleMemory continues: the name is set and the empty frames replace `out`'s.
  if (code != kWavOk && code != kWavNoSampleMemory) return code;
  std::error_code ec;
  // When the absolute path cannot be formed, the path as given becomes the name.
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  // The name is the Song's 8-bit text; the file system's names are UTF-8.
  out.name = Utf8ToLatin1(ec ? path : full.lexically_normal().string()).text;
  out.frames = std::move(read.frames);
  out.form = std::move(read.form);
  return code;
}

UserMessage SampleLoadMessage(int code, const std::string& path, const std::string& problem) {
  UserMessage message = WavResultMessage(code);
  // kWavOk gives an empty message, which is returned without the path appended.
  if (message.Empty()) return message;
  message.text += "\n\n" + path;
  if (!problem.empty()) message.text += "\n" + problem;
  return message;
}

std::string SampleConvertedText(const std::string& form) {
  // An empty form means the frames were taken as they were, so there is no help line.
  if (form.empty()) return {};
  return "The sample has been loaded: " + form + ", converted.";
}

bool IsSampleFileName(const std::string& path) {
  // extension() keeps the dot and only the last one: "Drum.WAV" gives ".WAV", which matches once
  // lowercased. A name without a dot never matches.
  const std::string ext = std::filesystem::path(path).extension().string();
  std::string lower;
  for (const char c : ext) lower += char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* known : {".wav", ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".oga"})
    if (lower == known) return true;
  return false;
}

std::vector<uint8_t> WaveFileBytes(const std::vector<int16_t>& frames) {
  // The byte count is cut to 32 bits, as the WAV header stores it.
  const uint32_t dataSize = static_cast<uint32_t>(frames.size() * 2);
  ByteWriter w;
  w.Buffer().reserve(44 + size_t(dataSize));
  w.Bytes("RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: 1000 frames give 2000 data bytes, a
  // RIFF size of 2036 and a file of 2044 bytes.
  w.U32LE(dataSize + 36);
  w.Bytes("WAVEfmt ", 8);
  w.U32LE(16);
  w.U16LE(1);  // PCM
  w.U16LE(1);  // one channel
  w.U32LE(44100);
  // 44100 frames per second times 2 bytes per frame.
  w.U32LE(88200);  // bytes per second
  w.U16LE(2);      // bytes per frame
  w.U16LE(16);     // bits per sample
  w.Bytes("data", 4);
  w.U32LE(dataSize);
  for (int16_t f : frames) w.I16LE(f);
  return std::move(w.Buffer());
}

int SaveSampleFile(const Song& song, int instrument, const std::string& path, WriteFailure* failure) {
  // An index out of range returns kWavCannotSave without filling in `failure`.
  if (!ValidInstrument(song, instrument)) return kWavCannotSave;
  // An Instrument that plays no frames is saved as the 44-byte header with an empty data chunk.
  static const std::vector<int16_t> kNoFrames;
  const std::vector<int16_t>* frames = PlayedSample(song, instrument);
  try {
    const std::vector<uint8_t> bytes = WaveFileBytes(frames ? *frames : kNoFrames);
    return WriteFileAtomically(path, bytes, failure) == FileWriteResult::ok ? kWavOk : kWavCannotSave;
  } catch (const std::bad_alloc&) {
    // A failed allocation is recorded as ENOMEM so that the message can still name the file.
    NoteWriteFailure(failure, path, ENOMEM);
    return kWavCannotSave;
  }
}

}  // namespace sonimox
