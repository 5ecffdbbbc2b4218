// WAV sample read and save: the chunk walk, the load rules in order, the frames and name read, the
// written header.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/byte_io.h"
#include "files/wav_file.h"

namespace sonimox {
namespace {

namespace fs = std::filesystem;

// Joins the SONIMOX_FIXTURES directory with the "wav" folder, so every name below is looked up
// there.
std::string Fixture(const std::string& name) {
  return std::string(SONIMOX_FIXTURES) + "/wav/" + name;
}

std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::vector<uint8_t> bytes;
  // A failed read records a failure but still returns what `bytes` holds, so the calling test goes
  // on. The limit is 1 << 20 bytes (1 MiB).
  EXPECT_EQ(ReadWholeFile(Fixture(name), bytes, 1 << 20), FileReadResult::ok) << name;
  return bytes;
}

fs::path TempDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("sonimox-wav-test-" + name);
  // Removes whatever an earlier run left, so each test starts from an empty directory of its own
  // name.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A RIFF/WAVE image built chunk by chunk; the RIFF size is set from the contents unless given.
struct RiffBuilder {
  // Everything after the "WAVE" tag: chunk headers and contents, in the order they were added.
  std::vector<uint8_t> body;

  // Writes exactly four bytes of `id`, then the unpadded size, then the contents. When `pad` is
  // set and the size is odd, one zero byte is added. Example: contents {1, 2, 3} give size 3 and 3
  // + 1 bytes after the 8-byte header.
  RiffBuilder& Chunk(const char* id, const std::vector<uint8_t>& contents, bool pad = true) {
    body.insert(body.end(), id, id + 4);
    PutU32(uint32_t(contents.size()));
    body.insert(body.end(), contents.begin(), contents.end());
    if (pad && contents.size() % 2) body.push_back(0);
    return *this;
  }
  // A chunk header whose size says more than follows.
  RiffBuilder& Header(const char* id, uint32_t size) {
    body.insert(body.end(), id, id + 4);
    PutU32(size);
    return *this;
  }
  // Adds bytes with no chunk header, for cut-off or stray data at the end.
  RiffBuilder& Raw(const std::vector<uint8_t>& bytes) {
    body.insert(body.end(), bytes.begin(), bytes.end());
    return *this;
  }
  std::vector<uint8_t> Image(int64_t riffSize = -1) const {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The default counts the 4-byte "WAVE" tag plus the body. An image with no chunks therefore
    // says 4. A given size is written as it stands, cut to 32 bits.
    const uint32_t size = riffSize < 0 ? uint32_t(body.size() + 4) : uint32_t(riffSize);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

 private:
  // Little-endian, lowest byte first, as RIFF sizes are stored.
  void PutU32(uint32_t v) {
    for (int i = 0; i < 4; ++i) body.push_back(uint8_t(v >> (8 * i)));
  }
};

// "fmt " contents: tag, channels, rate, bytes per second, block align, bits; cut to `size` bytes.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint16_t bits, size_t size = 16) {
  // The sample rate is always 22050. For 1 channel of 16 bits, bytes per second is 22050 * 1 * 16
  // / 8 = 44100 and block align is 2.
  ByteWriter w;
  w.U16LE(tag);
  w.U16LE(channels);
  w.U32LE(22050);
  w.U32LE(22050u * channels * bits / 8);
  w.U16LE(uint16_t(channels * bits / 8));
  w.U16LE(bits);
  std::vector<uint8_t> out = w.Buffer();
  // The six fields take 16 bytes. A size of 14 drops the bit count, a size of 15 keeps only its
  // low byte, and larger sizes add zeros.
  out.resize(size, 0);
  return out;
}

// Two little-endian bytes per frame, so {100, -200, 300} gives 6 bytes.
std::vector<uint8_t> Frames(std::initializer_list<int16_t> frames) {
  ByteWriter w;
  for (int16_t f : frames) w.I16LE(f);
  return w.Buffer();
}

int Read(std::vector<int16_t>& frames, const std::vector<uint8_t>& image) {
  return ReadSampleImage(image.data(), image.size(), frames);
}

// What a refused image must leave as it was.
const std::vector<int16_t> kBefore = {1, 2, 3, 4, 5};

TEST(WavMessages, EachCodeHasItsText) {
  EXPECT_EQ(WavResultMessage(kWavCannotLoad).text, "Couldn't load sample");
  EXPECT_EQ(WavResultMessage(kWavOutOfMemory).text, "Out of memory error");
  EXPECT_EQ(WavResultMessage(kWavNotValid).text, "Not a valid Wave format sample");
  EXPECT_EQ(WavResultMessage(kWavNotMono).text,
            "At this time, Sonimox only supports 1 channel samples.\nPlease convert them to mono before "
            "using them");
  EXPECT_EQ(
      WavResultMessage(kWavNotPcm).text,
      "At this time, Sonimox only supports the 'Windows PCM' subtype of WAV.\nPlease convert them to PCM "
      "before using them");
  EXPECT_EQ(WavResultMessage(kWavNot16Bit).text,
            "At this time, Sonimox only supports 16 bits samples.\nPlease convert them to 16 bit before "
            "using them");
  EXPECT_EQ(WavResultMessage(kWavNoSampleMemory).text, "Not enough memory error");
  EXPECT_EQ(WavResultMessage(kWavCannotSave).text, "Couldn't save sample");
  // Assumes the codes from kWavCannotLoad to kWavCannotSave are consecutive numbers; each one must
  // carry the same caption.
  for (int code = kWavCannotLoad; code <= kWavCannotSave; ++code)
    EXPECT_EQ(WavResultMessage(code).caption, "Bummer");
  // Success has no message to show.
  EXPECT_TRUE(WavResultMessage(kWavOk).Empty());
}

// Files made by sox and espeak-ng; the refused ones leave the frames as they were.
TEST(WavLoad, RealFilesAreAcceptedOrRefusedByTheFirstFailingRule) {
  struct Case {
    const char* file;
    int code;
  };
  // The refusals show the rule order. Channels are checked first, so stereo ADPCM is kWavNotMono.
  // The format comes next, so the 24-bit extensible file is kWavNotPcm rather than kWavNot16Bit.
  const Case cases[] = {
      {"speech_mono16.wav", kWavOk},       {"tone_mono16.wav", kWavOk},
      {"list_before_fmt.wav", kWavOk},     {"stereo16.wav", kWavNotMono},
      {"stereo_msadpcm.wav", kWavNotMono}, {"mono_imaadpcm.wav", kWavNotPcm},
      {"mono_float.wav", kWavNotPcm},      {"mono24_extensible.wav", kWavNotPcm},
      {"mono24.wav", kWavNot16Bit},        {"mono8.wav", kWavNot16Bit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> image = ReadFixture(c.file);
    std::vector<int16_t> frames = kBefore;
    EXPECT_EQ(Read(frames, image), c.code);
    // Only refusals are checked for untouched frames; an accepted image replaces them.
    if (c.code != kWavOk) {
      EXPECT_EQ(frames, kBefore);
    }
  }
}

TEST(WavLoad, SpeechAt22050HzIsConvertedTo44100HzAndKeepsItsPitch) {
  // espeak-ng speaks at 22050 Hz: its 3814 frames become twice as many at the engine's 44100 Hz,
  // so the sample lasts as long as the file and sounds at its pitch.
  const std::vector<uint8_t> image = ReadFixture("speech_mono16.wav");
  WaveChunks chunks;
  ASSERT_TRUE(FindWaveChunks(image.data(), image.size(), chunks));
  // 7628 bytes of 16-bit mono are 3814 frames.
  ASSERT_EQ(chunks.dataSize, 7628u);
  LoadedSample sample;
  ASSERT_EQ(ReadSampleFile(Fixture("speech_mono16.wav"), sample), kWavOk);
  // The loaded count equals the data chunk's byte count only because doubling 3814 frames gives
  // the same number as 2 bytes per frame.
  EXPECT_EQ(sample.frames.size(), 7628u);
  // The form text describes the file as it was read, before conversion.
  EXPECT_EQ(sample.form, "mono 22050 Hz 16-bit");
  EXPECT_EQ(SampleConvertedText(sample.form), "The sample has been loaded: mono 22050 Hz 16-bit, converted.");
  // The stored name is the absolute, normalised path, not the string that was passed in.
  EXPECT_EQ(sample.name, fs::absolute(Fixture("speech_mono16.wav")).lexically_normal().string());
}

TEST(WavLoad, FileErrorsLeaveWhatWasReadBeforeAndNamesAreFullPaths) {
  LoadedSample sample{kBefore, "before", {}, {}};
  EXPECT_EQ(ReadSampleFile("/nonexistent/sample.wav", sample), kWavCannotLoad);
  // Both a missing file and a directory give the same code.
  EXPECT_EQ(ReadSampleFile(std::string(SONIMOX_FIXTURES), sample), kWavCannotLoad);  // a directory
  // An existing file that is not a sample gives kWavNotReadable, a code apart from the load
  // failures above.
  EXPECT_EQ(ReadSampleFile(std::string(SONIMOX_FIXTURES) + "/songs/zipped.sms", sample), kWavNotReadable);
  // None of the three failures changed the frames or the name.
  EXPECT_EQ(sample.frames, kBefore);
  EXPECT_EQ(sample.name, "before");

  // The whole path, however long (the Instrument's field keeps what fits), relative ones made absolute.
  const fs::path dir = TempDir("long") / std::string(150, 'd');
  fs::create_directories(dir);
  const fs::path file = dir / (std::string(100, 'f') + ".wav");
  fs::copy_file(Fixture("tone_mono16.wav"), file);
  ASSERT_EQ(ReadSampleFile(file.string(), sample), kWavOk);
  EXPECT_EQ(sample.name, file.string());
  EXPECT_EQ(sample.frames.size(), 882u);  // 441 frames of 22050 Hz
  const fs::path cwd = fs::current_path();
  // Switches to the file's directory so that "./name" resolves. The original directory is restored
  // before the name is compared.
  fs::current_path(dir);
  ASSERT_EQ(ReadSampleFile("./" + file.filename().string(), sample), kWavOk);
  fs::current_path(cwd);
  // The "./" form comes back as the same absolute path, because the name is made absolute and
  // normalised.
  EXPECT_EQ(sample.name, file.string());
}

TEST(FindWaveChunks, WalksChunksAsTheFileSays) {
  // Three frames, 6 bytes; most cases below expect all three back.
  const auto data = Frames({100, -200, 300});
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int code;
    // Checked only for cases expected to load.
    uint32_t frames;  // when accepted
  };
  std::vector<uint8_t> notRiff = RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", data).Image();
  // Byte 0 is the first letter of "RIFF".
  notRiff[0] = 'X';
  std::vector<uint8_t> notWave = RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", data).Image();
  // Bytes 8 to 11 hold "WAVE", so byte 11 is its last letter.
  notWave[11] = 'X';
  // Worked limits. "riff size ends walk before data" declares 4 + 24 (the "WAVE" tag plus the 8 +
  // 16 byte fmt chunk), so the RIFF ends where the data chunk begins. "odd data keeps whole
  // frames" has 5 bytes, giving 2 frames. A 13- or 12-byte fmt is refused, while 14 is accepted.
  // "huge chunk size" must not wrap the offset. In the first 14-byte case, the next chunk id
  // begins 0x10 0x00 and so reads as 16 bits; in the second, the bits read from "da" and are not
  // 16.
  const Case cases[] = {
      {"plain", RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", data).Image(), kWavOk, 3},
      {"data before fmt", RiffBuilder().Chunk("data", data).Chunk("fmt ", Fmt(1, 1, 16)).Image(), kWavOk, 3},
      {"odd chunk padded",
       RiffBuilder().Chunk("junk", {1, 2, 3}).Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", data).Image(),
       kWavOk, 3},
      {"first fmt counts",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("fmt ", Fmt(1, 2, 8)).Chunk("data", data).Image(),
       kWavOk, 3},
      {"first data counts",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", Frames({7})).Chunk("data", data).Image(),
       kWavOk, 1},
      {"odd data keeps whole frames",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", {1, 0, 2, 0, 3}).Image(), kWavOk, 2},
      // The walk stops once both are found, so what follows them does not matter.
      {"stops after both",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", data).Header("more", 1000).Image(), kWavOk,
       3},
      // 8 + 0xFFFFFFFF must not wrap to a walk that ends at once.
      {"riff size near 4 GiB",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", data).Image(0xFFFFFFFF), kWavOk, 3},
      {"riff size ends walk before data",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", data).Image(4 + 24), kWavNotValid, 0},
      {"not RIFF", notRiff, kWavNotValid, 0},
      {"not WAVE", notWave, kWavNotValid, 0},
      {"too short", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, kWavNotValid, 0},
      {"no chunks", RiffBuilder().Image(), kWavNotValid, 0},
      {"no data", RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Image(), kWavNotValid, 0},
      {"no fmt", RiffBuilder().Chunk("data", data).Image(), kWavNotValid, 0},
      {"fmt of 13 bytes", RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16, 13)).Chunk("data", data).Image(),
       kWavNotValid, 0},
      {"short fmt after data", RiffBuilder().Chunk("data", data).Chunk("fmt ", Fmt(1, 1, 16, 12)).Image(),
       kWavNotValid, 0},
      {"empty data", RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", {}).Image(), kWavNotValid, 0},
      {"one-byte data", RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Chunk("data", {5}).Image(), kWavNotValid,
       0},
      {"chunk past the end",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Header("data", 7).Raw({1, 2, 3, 4, 5, 6}).Image(),
       kWavNotValid, 0},
      {"chunk header past the end", RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16)).Raw({'d', 'a', 't'}).Image(),
       kWavNotValid, 0},
      {"huge chunk size", RiffBuilder().Header("LIST", 0xFFFFFFF0).Chunk("fmt ", Fmt(1, 1, 16)).Image(),
       kWavNotValid, 0},
      // The rules after the walk, in their order.
      {"stereo float", RiffBuilder().Chunk("fmt ", Fmt(3, 2, 32)).Chunk("data", data).Image(), kWavNotMono,
       0},
      {"mono float", RiffBuilder().Chunk("fmt ", Fmt(3, 1, 32)).Chunk("data", data).Image(), kWavNotPcm, 0},
      {"mono 8-bit", RiffBuilder().Chunk("fmt ", Fmt(1, 1, 8)).Chunk("data", data).Image(), kWavNot16Bit, 0},
      // A 14-byte "fmt " takes its bit count from the two bytes that follow it in the file.
      {"fmt of 14, next chunk id starts with 16",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 8, 14)).Chunk("\x10\0jk", {}).Chunk("data", data).Image(),
       kWavOk, 3},
      {"fmt of 14, data header follows",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16, 14)).Chunk("data", data).Image(), kWavNot16Bit, 0},
      {"fmt of 15, high byte of bits is the pad byte",
       RiffBuilder().Chunk("fmt ", Fmt(1, 1, 16, 15)).Chunk("data", data).Image(), kWavOk, 3},
  };
  // CheckWaveImage only decides the code; accepted images are then read in full to count their
  // frames.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveChunks chunks;
    EXPECT_EQ(CheckWaveImage(c.image.data(), c.image.size(), chunks), c.code);
    // Refused images have no frames to count.
    if (c.code != kWavOk) continue;
    std::vector<int16_t> frames;
    ASSERT_EQ(Read(frames, c.image), kWavOk);
    EXPECT_EQ(frames.size(), size_t(c.frames));
  }
}

TEST(FindWaveChunks, FourteenByteFmtAtTheVeryEndReadsZeroBits) {
  // The bit count would lie past the image: it reads as 0, never from outside the image.
  RiffBuilder b;
  // The data chunk comes first and the even-sized 14-byte fmt last, with no pad, so the image ends
  // right where the bit count would begin.
  b.Chunk("data", Frames({1, 2})).Chunk("fmt ", Fmt(1, 1, 16, 14));
  const std::vector<uint8_t> full = b.Image();
  // An exact-size heap copy, so any read past the end falls outside the allocation rather than
  // into spare vector capacity.
  auto exact = std::make_unique<uint8_t[]>(full.size());  // no slack after the last byte
  std::memcpy(exact.get(), full.data(), full.size());
  WaveChunks chunks;
  // The missing bit count reads as 0, which is not 16.
  EXPECT_EQ(CheckWaveImage(exact.get(), full.size(), chunks), kWavNot16Bit);
}

TEST(WavLoad, DamagedFilesNeverCrashAndLeaveTheFramesAlone) {
  for (const char* name : {"tone_mono16.wav", "list_before_fmt.wav", "stereo_msadpcm.wav"}) {
    const std::vector<uint8_t> image = ReadFixture(name);
    // Every prefix, from the empty one to one byte short of the whole file.
    for (size_t length = 0; length < image.size(); ++length) {
      auto cut = std::make_unique<uint8_t[]>(length + 1);
      std::memcpy(cut.get(), image.data(), length);
      std::vector<int16_t> frames = kBefore;
      const int code = ReadSampleImage(cut.get(), length, frames);
      // Whatever the damage, the code must stay within the span from kWavOk to kWavNot16Bit.
      EXPECT_GE(code, kWavOk);
      EXPECT_LE(code, kWavNot16Bit);
      if (code != kWavOk) {
        EXPECT_EQ(frames, kBefore);
      }
    }
    // Only the first 64 bytes, where the headers lie, or fewer for a shorter file. Each is flipped
    // by three masks: the low bit, the high bit and all bits.
    for (size_t i = 0; i < std::min<size_t>(image.size(), 64); ++i)
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        std::vector<uint8_t> damaged = image;
        damaged[i] ^= flip;
        std::vector<int16_t> frames = kBefore;
        const int code = Read(frames, damaged);
        EXPECT_GE(code, kWavOk);
        EXPECT_LE(code, kWavNot16Bit);
        if (code != kWavOk) {
          EXPECT_EQ(frames, kBefore);
        }
      }
  }
}

TEST(WavSave, WritesTheHeaderAndThePlayedFrames) {
  Song song;
  NewSong(song);
  // Includes 0, both signs and both 16-bit extremes, so the byte order of each can be checked.
  song.Instr(0).sampleData = {0, 1, -1, 32767, -32768};
  song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  // Makes Instrument 1 take its frames from another Instrument; the bytes below show they come
  // from Instrument 0.
  song.Instr(1).sharedSample = 1;
  const fs::path dir = TempDir("save");
  const std::string path = (dir / "out.wav").string();
  ASSERT_EQ(SaveSampleFile(song, 1, path), kWavOk);  // the sharer writes its source's frames

  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(path, bytes, 1 << 20), FileReadResult::ok);
  // A 44-byte header plus 2 bytes per frame: 44 + 10 = 54.
  ASSERT_EQ(bytes.size(), 44u + 2 * 5);
  // The RIFF size is 54 - 8 = 46, the fmt size 16, tag 1 and 1 channel. The rate is 0xAC44 =
  // 44100, the byte rate 0x015888 = 88200 = 44100 * 2, block align 2, 16 bits, and the data size
  // is 10.
  const std::vector<uint8_t> header = {'R', 'I', 'F',  'F',  46,  0,   0,    0,    'W',  'A', 'V',
                                       'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,    1,   0,
                                       1,   0,   0x44, 0xAC, 0,   0,   0x88, 0x58, 0x01, 0,   2,
                                       0,   16,  0,    'd',  'a', 't', 'a',  10,   0,    0,   0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44), header);
  // Little-endian frames: -1 is FF FF, 32767 is FF 7F and -32768 is 00 80.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()),
            (std::vector<uint8_t>{0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));

  // What was saved reads back frame for frame.
  std::vector<int16_t> back;
  // The header says 44100 Hz, so reading it back keeps all five frames as they are.
  ASSERT_EQ(Read(back, bytes), kWavOk);
  EXPECT_EQ(back, song.Instr(0).sampleData);

  // A real file of F frames saves as 44 + 2F bytes.
  LoadedSample speech;
  ASSERT_EQ(ReadSampleFile(Fixture("speech_mono16.wav"), speech), kWavOk);
  song.Instr(0).sampleData = speech.frames;
  ASSERT_EQ(SaveSampleFile(song, 0, path), kWavOk);
  // 7628 frames save as 44 + 15256 bytes.
  EXPECT_EQ(fs::file_size(path), 44u + 2 * speech.frames.size());
}

TEST(WavSave, AFailedSaveIsReported) {
  Song song;
  NewSong(song);
  song.Instr(0).sampleData = {1, 2, 3};
  const fs::path dir = TempDir("fail");
  // A missing parent directory fails, and it is not created.
  EXPECT_EQ(SaveSampleFile(song, 0, (dir / "missing" / "out.wav").string()), kWavCannotSave);
  // A directory in the way is left as it was, with nothing written beside it.
  const fs::path target = dir / "taken";
  fs::create_directories(target / "inside");
  // A directory at the target path is refused, and its contents are kept.
  EXPECT_EQ(SaveSampleFile(song, 0, target.string()), kWavCannotSave);
  EXPECT_EQ(SaveSampleFile(song, 5, (dir / "x.wav").string()), kWavCannotSave);  // no such Instrument
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  // Only "taken" remains, so none of the three failed saves left a file or directory behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace sonimox
