// Digital Mugician import: modules built byte by byte, converted and checked field by field.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "files/atomic_file.h"
#include "files/dmu_import.h"
#include "files/module_builder.h"

namespace sonimox {
namespace {

namespace fs = std::filesystem;

// 128 signed points running from -64 + offset to 63 + offset, so each offset gives a different
// waveform; Ramp(7) starts at -57.
std::array<int8_t, 128> Ramp(int offset) {
  std::array<int8_t, 128> w{};
  for (int n = 0; n < 128; ++n) w[size_t(n)] = int8_t(n - 64 + offset);
  return w;
}

// The result code next to the Song it produced, which is worth checking only when the code is
// kMugicianOk.
struct Converted {
  int code;
  Song song;
};

// The default arpeggio tables go in before conversion, so a module without its own table block
// leaves them in place.
Converted Convert(const std::vector<uint8_t>& bytes) {
  Converted c;
  InstallDefaultArpeggioTables(c.song);
  c.code = ConvertMugician(bytes.data(), bytes.size(), c.song);
  return c;
}

Converted Convert(const ModuleBuilder& m) {
  return Convert(m.Bytes());
}

// Writes through WriteFileAtomically into one shared temporary directory that is never removed; a
// second call with the same name replaces the earlier file.
std::string TempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path dir = fs::temp_directory_path() / "sonimox-dmu-test";
  fs::create_directories(dir);
  const std::string path = (dir / name).string();
  EXPECT_EQ(WriteFileAtomically(path, bytes), FileWriteResult::ok);
  return path;
}

TEST(MugicianMessages, EachCodeHasItsText) {
  EXPECT_EQ(MugicianResultMessage(kMugicianNotModule).text, "The file is not a valid Digital Mugician File");
  EXPECT_EQ(MugicianResultMessage(kMugicianBadHeader).text, "Header information seems invalid");
  EXPECT_EQ(MugicianResultMessage(kMugicianReadError).text, "Load error occured");
  EXPECT_EQ(MugicianResultMessage(kMugicianNoMemory).text,
            "Memory allocation failed. Please free up some resources and try again.");
  EXPECT_EQ(MugicianResultMessage(kMugicianCannotOpen, "/x/song.dmu").text,
            "Couldn't open the file /x/song.dmu");
  // Every code from kMugicianNotModule to kMugicianCannotOpen shares the caption.
  for (int code = kMugicianNotModule; code <= kMugicianCannotOpen; ++code)
    EXPECT_EQ(MugicianResultMessage(code).caption, "Bummer");
  EXPECT_TRUE(MugicianResultMessage(kMugicianOk).Empty());
}

TEST(MugicianImport, SignatureIsTwentyFourBytesAndAZero) {
  ModuleBuilder m = MinimalModule();
  EXPECT_EQ(Convert(m).code, kMugicianOk);

  // A flag of 256 makes byte 24 non-zero, which fails the signature.
  m.arpeggioFlag = 256;  // byte 24 is the high byte of the flag
  EXPECT_EQ(Convert(m).code, kMugicianNotModule);
  m.arpeggioFlag = 255;  // a flag below 256 passes the test; its table block must then be there
  EXPECT_EQ(Convert(m).code, kMugicianOk);

  std::vector<uint8_t> bytes = MinimalModule().Bytes();
  bytes[0] = 'x';  // the leading blank
  EXPECT_EQ(Convert(bytes).code, kMugicianNotModule);
  bytes = MinimalModule().Bytes();
  // 24 bytes lack the zero at byte 24 and are not a module; 25 bytes pass the signature but end
  // inside the header, so they are a read error.
  EXPECT_EQ(Convert(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 24)).code, kMugicianNotModule);
  EXPECT_EQ(Convert(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 25)).code, kMugicianReadError);
  EXPECT_EQ(Convert(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 75)).code, kMugicianReadError);
  EXPECT_EQ(Convert(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)).code, kMugicianReadError);
}

TEST(MugicianImport, SongsWithSequencesBecomeSubsongs) {
  ModuleBuilder m = MinimalModule();
  // Song 0 keeps MinimalModule's single step, song 1 gets two and song 2 three; the subsong's end
  // bar is then its step count.
  m.songs[0].title = "First song!!";  // all 12 title bytes
  m.songs[1].title = "Second";
  m.Step(1, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  m.Step(1, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  m.songs[2].title = "Third";
  for (int k = 0; k < 3; ++k) m.Step(2, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  EXPECT_EQ(CheckSongInvariants(c.song), "");
  EXPECT_EQ(c.song.header.version, kSongVersion);
  ASSERT_EQ(c.song.SubsongCount(), 3);
  const char* names[] = {"First song!!", "Second", "Third"};
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    const Subsong& s = c.song.subsongs[size_t(j)];
    EXPECT_EQ(FixedString(s.name), names[j]);
    EXPECT_EQ(s.bpm, 120);
    EXPECT_EQ(s.groove, 0);
    EXPECT_EQ(s.channelCount, 4);
    EXPECT_EQ(s.echoDelay, 32768);
    EXPECT_EQ(s.amplification, 100);
    EXPECT_EQ(s.songLoop, 0);
    EXPECT_EQ(std::make_pair(s.startBar, s.startRow), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(s.loopBar, s.loopRow), std::make_pair(0, 0));
    // Each plays its whole sequence once: the end lies after its last step.
    EXPECT_EQ(std::make_pair(s.endBar, s.endRow), std::make_pair(j + 1, 0));
    for (int ch = 0; ch < kChannels; ++ch)
      for (int k = 0; k < kLayoutEntries; ++k) {
        const LayoutEntry e = s.layout[size_t(ch)][size_t(k)];
        EXPECT_EQ(e.length, 64);
        // Track 0 becomes pattern 1 because pattern 0 is the empty pattern; channels past the four
        // Mugician voices and entries past the song's steps stay at pattern 0.
        EXPECT_EQ(e.pattern, ch < 4 && k <= j ? 1 : 0) << ch << "/" << k;
      }
  }
}

TEST(MugicianImport, AnImportedSongPlaysItsWholeSequenceOnce) {
  ModuleBuilder m = MinimalModule();
  m.tracks.resize(2);
  // The second step names track 1, which becomes pattern 2.
  m.Step(0, {{{1, 0}, {1, 0}, {1, 0}, {1, 0}}});  // two steps of 64 rows
  Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  PlaybackEngine engine(c.song);
  int rows = 0;
  // Only channel 0 counts, so each row is counted once however many channels trigger; two 64-row
  // steps give 128, and the 1600-tick bound leaves room for the song to stop by itself.
  engine.onTriggerCell = [&](int channel, const PatternCell&) { rows += channel == 0; };
  ASSERT_TRUE(StartSongPlay(engine, 0));
  for (int tick = 0; tick < 200 * 8 && engine.playing; ++tick) EngineTick(engine);
  EXPECT_FALSE(engine.playing);
  EXPECT_EQ(rows, 128);
}

TEST(MugicianImport, TrackRowsBecomeCells) {
  ModuleBuilder m = MinimalModule();
  m.instruments.resize(3);
  struct Case {
    uint8_t note, instrument, effect, param;
    PatternCell cell;  // note, param, instrument, bendSpeed, command
  };
  // Notes move up by 23 in 8 bits, so 12 gives 35 and 1 gives 24; a bend's speed is its parameter
  // times 5, so 3 gives 15.
  const Case cases[] = {
      {12, 1, 40, 3, {35, 63, 1, 15, 1}},  // PITCHBEND to effect + 23
      {0, 0, 0, 0, {0, 0, 0, 0, 0}},
      {1, 2, 0, 9, {24, 0, 2, 0, 0}},       // no effect: the parameter is dropped
      {233, 0, 0, 0, {0, 0, 0, 0, 0}},      // 233 + 23 wraps to 0 in 8 bits
      {240, 0, 63, 60, {7, 86, 0, 44, 1}},  // 240 + 23 = 7; 60 x 5 = 300 keeps its low 8 bits
      {5, 0, 64, 7, {28, 0, 0, 0, 0}},      // effects above 63 are no bend
      {12, 0, 74, 2, {0, 35, 0, 10, 0}},    // target note in param, note cleared
      {0, 0, 74, 2, {0, 23, 0, 10, 0}},     // also without a note: 0 + 23
      {12, 3, 73, 5, {35, 5, 3, 0, 13}},    // CHNG ARPEGGIO
      {12, 200, 0, 0, {35, 0, 200, 0, 0}},  // the instrument byte is kept as it is
  };
  int row = 0;
  // Each case takes the next row of track 0, which is read back from pattern 1.
  for (const Case& k : cases) m.Row(0, row++, k.note, k.instrument, k.effect, k.param);
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  row = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(row);
    const PatternCell got = c.song.Cell(1, row++);
    EXPECT_EQ(got.note, k.cell.note);
    EXPECT_EQ(got.param, k.cell.param);
    EXPECT_EQ(got.instrument, k.cell.instrument);
    EXPECT_EQ(got.bendSpeed, k.cell.bendSpeed);
    EXPECT_EQ(got.command, k.cell.command);
  }
  EXPECT_EQ(c.song.patternNames[0], "Empty");
  EXPECT_EQ(c.song.patternNames[1], "pat001");
  // Pattern 0 is left empty on every row.
  for (int r = 0; r < kPatternRows; ++r) EXPECT_EQ(c.song.Cell(0, r).note, 0);
}

// 1001 tracks plus the empty pattern make 1002 patterns; the three-digit name takes the index
// modulo 1000, so pattern 1000 is pat000.
TEST(MugicianImport, PatternNamesCountToNineHundredNinetyNineAndWrap) {
  ModuleBuilder m = MinimalModule();
  m.tracks.resize(1001);
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  ASSERT_EQ(c.song.PatternCount(), 1002);
  EXPECT_EQ(c.song.patternNames[2], "pat002");
  EXPECT_EQ(c.song.patternNames[999], "pat999");
  EXPECT_EQ(c.song.patternNames[1000], "pat000");
  EXPECT_EQ(c.song.patternNames[1001], "pat001");
}

TEST(MugicianImport, TransposedTracksGetSharedCopies) {
  ModuleBuilder m = MinimalModule();
  m.tracks.resize(5);
  // Track 4 becomes pattern 5; transposes 2, -12 and -1 each add one copy after the six plain
  // patterns, in the order they are first met.
  m.Row(4, 0, 12, 1, 40, 3);  // note and PITCHBEND target move
  m.Row(4, 1, 0, 1, 73, 2);   // any non-zero param moves, whatever the command
  m.Row(4, 2, 0, 1, 0, 0);    // zeros stay zero
  m.Row(4, 3, 1, 0, 0, 0);    // 24 - 12 = 12
  m.songs[0].sequence.clear();
  // Transpose 0 uses pattern 5 itself; the 8-bit transpose goes into the copy's name, so -12 gives
  // T244 and -1 gives T255.
  m.Step(0, {{{4, 2}, {4, 0}, {4, -12}, {4, -1}}});
  m.Step(0, {{{4, 2}, {0, 0}, {0, 0}, {0, 0}}});
  m.Step(1, {{{4, 2}, {0, 0}, {0, 0}, {0, 0}}});  // another song shares the copy too
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  EXPECT_EQ(CheckSongInvariants(c.song), "");
  // The empty pattern and five tracks make six, plus one copy each for transposes 2, -12 and -1.
  ASSERT_EQ(c.song.PatternCount(), 6 + 3);
  EXPECT_EQ(c.song.patternNames[6], "pat005T002");
  EXPECT_EQ(c.song.patternNames[7], "pat005T244");
  EXPECT_EQ(c.song.patternNames[8], "pat005T255");
  const auto& l0 = c.song.subsongs[0].layout;
  EXPECT_EQ(l0[0][0].pattern, 6);
  EXPECT_EQ(l0[1][0].pattern, 5);
  EXPECT_EQ(l0[2][0].pattern, 7);
  EXPECT_EQ(l0[3][0].pattern, 8);
  EXPECT_EQ(l0[0][1].pattern, 6);
  EXPECT_EQ(c.song.subsongs[1].layout[0][0].pattern, 6);

  const PatternCell up = c.song.Cell(6, 0);
  // 12 + 23 + 2 = 37, and the bend target 63 + 2 = 65.
  EXPECT_EQ(up.note, 37);
  EXPECT_EQ(up.param, 65);
  EXPECT_EQ(up.instrument, 1);
  EXPECT_EQ(up.bendSpeed, 15);
  EXPECT_EQ(up.command, 1);
  EXPECT_EQ(c.song.Cell(6, 1).param, 4);
  EXPECT_EQ(c.song.Cell(6, 1).command, 13);
  EXPECT_EQ(c.song.Cell(6, 2).note, 0);
  EXPECT_EQ(c.song.Cell(6, 2).param, 0);
  // 35 - 12 = 23, and the bare note 24 - 12 = 12 on row 3.
  EXPECT_EQ(c.song.Cell(7, 0).note, 23);
  EXPECT_EQ(c.song.Cell(7, 3).note, 12);
  // The bend target 63 moved by -1.
  EXPECT_EQ(c.song.Cell(8, 0).param, 62);
}

TEST(MugicianImport, InstrumentsTakeTheirFieldsAndFirstEffect) {
  ModuleBuilder m = MinimalModule();
  m.instruments[0] = {3, 64, 1, 99, 5, 2, 99, 7, 9, 11, 99, 8, 1, 2, 6, 2};
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  const Instrument& in = c.song.Instr(0);
  EXPECT_EQ(FixedString(in.name), "Empty");
  EXPECT_EQ(in.waveform, 0);
  EXPECT_EQ(in.wavelength, 64);
  EXPECT_EQ(in.masterVolume, 255);
  EXPECT_EQ(in.amWave, 2);
  EXPECT_EQ(in.amSpd, 1);
  EXPECT_EQ(in.amLoopPoint, 0);  // flag bit 1: the volume wave does not loop
  EXPECT_EQ(in.arpeggio, 5);
  EXPECT_EQ(in.fmWave, 3);
  EXPECT_EQ(in.fmDelay, 7);
  EXPECT_EQ(in.finetune, 9);
  EXPECT_EQ(in.fmLoopPoint, 11);
  const EffectSlot& fx = in.effects[0];
  EXPECT_EQ(fx.destWave, 0);
  EXPECT_EQ(fx.srcWave1, 3);
  EXPECT_EQ(fx.srcWave2, 4);
  EXPECT_EQ(fx.fxSpeed, 6);
  EXPECT_EQ(fx.type, 2);  // SWEEP
  EXPECT_EQ(fx.variable1, 255);
  EXPECT_EQ(in.effects[1].type, 0);

  // With every byte zero the volume and pitch waves fall back to wave 0 and the volume wave keeps
  // the loop point 255.
  m.instruments[0] = {0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Converted other = Convert(m);
  const Instrument& plain = other.song.Instr(0);
  EXPECT_EQ(plain.amWave, 0);
  EXPECT_EQ(plain.fmWave, 0);
  EXPECT_EQ(plain.amLoopPoint, 255);
}

TEST(MugicianImport, EffectNumbersMapToWaveEffects) {
  struct Case {
    int effect, type, srcWave1, variable1;
  };
  // Each entry is effect byte, expected type, first source and variable 1: AVERAGER types read
  // source wave 0, every other type reads wave 3, SWEEP gets variable 1 of 255, and 16 or 255 give
  // NONE.
  const Case cases[] = {
      {0, 0, 3, 0},  {1, 3, 0, 0},  {2, 4, 3, 0},   {3, 11, 3, 0}, {4, 11, 3, 0}, {5, 12, 3, 0},
      {6, 0, 3, 0},  {7, 1, 3, 0},  {8, 2, 3, 255}, {9, 0, 3, 0},  {10, 3, 0, 0}, {11, 7, 3, 0},
      {12, 7, 3, 0}, {13, 3, 0, 0}, {14, 1, 3, 0},  {15, 1, 3, 0}, {16, 0, 3, 0}, {255, 0, 3, 0},
  };
  ModuleBuilder m = MinimalModule();
  m.instruments.clear();
  for (const Case& k : cases) {
    std::array<uint8_t, 16> in{};
    // Only byte 11, the effect number, is set; every other byte stays zero.
    in[11] = uint8_t(k.effect);
    m.instruments.push_back(in);
  }
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].effect);
    const EffectSlot& fx = c.song.Instr(int(i)).effects[0];
    EXPECT_EQ(fx.type, cases[i].type);
    EXPECT_EQ(fx.srcWave1, cases[i].srcWave1);
    EXPECT_EQ(fx.variable1, cases[i].variable1);
  }
}

TEST(MugicianImport, WaveformsConvertInPlainVolumeAndPitchForm) {
  ModuleBuilder m = MinimalModule();
  m.waveforms = {Ramp(0), Ramp(1), Ramp(2), Ramp(3), Ramp(4), Ramp(5)};
  m.waveforms[5][127] = -128;  // the last point wraps to the first for the in-between value
  m.waveforms[5][0] = 127;
  // Waveform 5 serves the main wave and, through bytes 2 and 5, waves 2 and 3.
  m.instruments[0] = {5, 0, 5, 0, 0, 5, 0, 0, 0, 0, 0, 0, 5, 9, 0, 0};  // wave 13 does not exist
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  const Instrument& in = c.song.Instr(0);
  const auto& s = m.waveforms[5];
  for (int n = 0; n < 128; ++n) {
    SCOPED_TRACE(n);
    // Each of the 128 points becomes two of the 256: the point itself and the mean with the next
    // one, the last point pairing with the first.
    const int a = s[size_t(n)], b = s[size_t((n + 1) % 128)];
    EXPECT_EQ(in.waves[0][size_t(2 * n)], a * 256);
    EXPECT_EQ(in.waves[0][size_t(2 * n + 1)], ((a + b) * 256) / 2);
    EXPECT_EQ(in.waves[2][size_t(2 * n)], a * 32);
    EXPECT_EQ(in.waves[2][size_t(2 * n + 1)], (a + b) * 16);
    // Point 255 of the volume form is left out here, because it repeats point 254 instead of
    // interpolating.
    if (2 * n + 1 < 255) {
      EXPECT_EQ(in.waves[1][size_t(2 * n + 1)], ((a + b) * 256) / 2);
    }
  }
  EXPECT_EQ(in.waves[1][255], in.waves[1][254]);
  // (-128 + 127) * 256 / 2 = -128.
  EXPECT_EQ(in.waves[0][255], -128);  // between the last point (-128) and the first (127)
  EXPECT_EQ(in.waves[3], in.waves[0]);
  EXPECT_EQ(in.waves[4], Wave{});  // a number past the waveforms gives a silent wave
  for (int w = 5; w < kWaves; ++w) EXPECT_EQ(in.waves[size_t(w)], Wave{});
}

TEST(MugicianImport, VolumeAndPitchWavesComeFromWaveformZeroWhenTheirByteIsZero) {
  ModuleBuilder m = MinimalModule();
  m.waveforms = {Ramp(0), Ramp(7)};
  m.instruments[0] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  EXPECT_EQ(c.song.Instr(0).amWave, 0);
  // Ramp(0) starts at -64, so the volume form gives -64 * 256 and the pitch form -64 * 32, while
  // the main wave comes from Ramp(7) at -57 * 256.
  EXPECT_EQ(c.song.Instr(0).waves[1][0], -64 * 256);  // waveform 0 in volume form
  EXPECT_EQ(c.song.Instr(0).waves[2][0], -64 * 32);   // waveform 0 in pitch form
  EXPECT_EQ(c.song.Instr(0).waves[0][0], -57 * 256);

  // Without waveforms every wave is silent, and the module still imports.
  m.waveforms.clear();
  c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  for (const Wave& w : c.song.Instr(0).waves) EXPECT_EQ(w, Wave{});
}

TEST(MugicianImport, SampledInstrumentsCopyTheirRange) {
  ModuleBuilder m = MinimalModule();
  m.waveforms = {Ramp(0)};
  // Each entry is start, end, loop and name, in bytes of sampleData.
  m.samples = {{0, 10, 0, "unused"}, {200, 1200, 0, "twenty chars exactly"}, {5, 9, 7, "looped"}};
  m.sampleData.resize(1300);
  for (size_t k = 0; k < m.sampleData.size(); ++k) m.sampleData[k] = int8_t(k * 7);
  // Instrument bytes 33 and 34 select sample headers 1 and 2.
  m.instruments = {{33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                   {34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  EXPECT_EQ(CheckSongInvariants(c.song), "");
  const Instrument& in = c.song.Instr(0);
  EXPECT_EQ(in.startPoint, 0);
  // Header 1 covers bytes 200 to 1200, so 1000 points; the loop at byte 0 lies 200 before the
  // start and becomes -200, and loop 0 clears the loop flag.
  EXPECT_EQ(in.endPoint, 1000);
  EXPECT_EQ(in.loopPoint, -200);
  EXPECT_EQ(in.loopFlg, 0);
  EXPECT_EQ(in.sampleSize(), 2000);
  // Points are copied from byte 200 on and scaled by 256 into 16 bits.
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(in.sampleData[size_t(k)], int8_t((200 + k) * 7) * 256) << k;
  EXPECT_EQ(FixedString(in.sampleName), "twenty chars exactly");
  EXPECT_EQ(in.waves[0], Wave{});  // a sample has no main wave
  EXPECT_NE(in.waves[1], Wave{});  // but its volume wave is still converted

  const Instrument& looped = c.song.Instr(1);
  // Bytes 5 to 9 give end 4, and the loop at byte 7 becomes 7 - 5 = 2, which sets the loop flag.
  EXPECT_EQ(looped.endPoint, 4);
  EXPECT_EQ(looped.loopPoint, 2);
  EXPECT_EQ(looped.loopFlg, 1);
  EXPECT_EQ(FixedString(looped.sampleName), "looped");
}

TEST(MugicianImport, ArpeggioTablesReplaceTheDefaultsWhenPresent) {
  ModuleBuilder m = MinimalModule();
  Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  EXPECT_EQ(c.song.arpeggioTables, DefaultArpeggioTables());

  m.arpeggioFlag = 1;
  // The module's 256 bytes are eight blocks of 32; only the first 16 bytes of a block are meant to
  // be kept, and the rest are filled with 99, which must not show up.
  for (int i = 0; i < 256; ++i) m.arpeggios[size_t(i)] = int8_t(i % 32 < 16 ? i / 32 * 16 + i % 32 - 60 : 99);
  c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  for (int t = 0; t < 16; ++t)
    for (int s = 0; s < 16; ++s)
      EXPECT_EQ(c.song.arpeggioTables[size_t(t * 16 + s)], t < 8 ? t * 16 + s - 60 : 0) << t << "/" << s;
}

TEST(MugicianImport, ChoicesForMissingAndOutOfRangeParts) {
  struct Case {
    const char* what;
    ModuleBuilder module;
    int code;
  };
  std::vector<Case> cases;
  // Each case starts from a copy of MinimalModule with one 4-byte sample and header, so sample
  // cases can be checked on their own.
  auto add = [&](const char* what, int code, auto edit) {
    ModuleBuilder m = MinimalModule();
    m.samples = {{0, 4, 0, "s"}};
    m.sampleData = {1, 2, 3, 4};
    edit(m);
    cases.push_back({what, m, code});
  };
  add("valid", kMugicianOk, [](ModuleBuilder&) {});
  add("no song with a sequence", kMugicianBadHeader, [](ModuleBuilder& m) { m.songs[0] = {}; });
  add("no track", kMugicianBadHeader, [](ModuleBuilder& m) {
    m.tracks.clear();
    m.songs[0].sequence.clear();
    m.songs[0].sequence.push_back({});  // entries that name track 0 are refused too, but later
  });
  add("negative track count", kMugicianBadHeader, [](ModuleBuilder& m) {
    m.trackCount = -1;
    m.tracks.clear();
  });
  add("track number past the tracks", kMugicianBadHeader, [](ModuleBuilder& m) {
    m.Step(0, {{{0, 0}, {0, 0}, {1, 0}, {0, 0}}});
  });
  add("transposed track past the tracks", kMugicianBadHeader, [](ModuleBuilder& m) {
    m.Step(0, {{{0, 0}, {0, 0}, {0, 0}, {9, 3}}});
  });
  add("sample header past the headers", kMugicianBadHeader,
      [](ModuleBuilder& m) { m.instruments[0][0] = 33; });
  add("sample end before its start", kMugicianBadHeader, [](ModuleBuilder& m) {
    m.instruments[0][0] = 32;
    m.samples[0] = {3, 2, 0, "s"};
  });
  add("sample end past the data", kMugicianBadHeader, [](ModuleBuilder& m) {
    m.instruments[0][0] = 32;
    // End 5 reaches past the 4 data bytes.
    m.samples[0] = {0, 5, 0, "s"};
  });
  add("sample ending at the data's end", kMugicianOk, [](ModuleBuilder& m) {
    m.instruments[0][0] = 32;
    // An end equal to the data size is accepted, and so is a loop at 9, past that end.
    m.samples[0] = {2, 4, 9, "s"};
  });
  add("an unused bad sample header is harmless", kMugicianOk, [](ModuleBuilder& m) {
    m.samples.push_back({9, 1, 0, "bad"});
  });
  add("an unplayed step may name anything", kMugicianOk, [](ModuleBuilder& m) {
    m.Step(0, {{{200, 0}, {0, 0}, {0, 0}, {0, 0}}});
    // With steps 1 only the first step is read, so track 200 in the second is never checked.
    m.songs[0].steps = 1;
  });
  add("too many instruments", kMugicianBadHeader, [](ModuleBuilder& m) { m.instruments.resize(256); });
  // A huge count or sequence length is reported as a read error, not a header error.
  add("counts past the file", kMugicianReadError, [](ModuleBuilder& m) { m.waveformCount = 0xFFFFFFFF; });
  add("sequence length past the file", kMugicianReadError,
      [](ModuleBuilder& m) { m.sequenceLength[7] = 0x80000000; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(c.module).code, c.code);
  }
}

TEST(MugicianImport, StepCountIsCutToTheStoredSequence) {
  ModuleBuilder m = MinimalModule();
  m.tracks.resize(3);
  m.Step(0, {{{2, 0}, {2, 0}, {2, 0}, {2, 0}}});
  // 200 steps are asked for but only two are stored, so the end bar is 2 and the third layout
  // entry stays empty.
  m.songs[0].steps = 200;
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  const Subsong& s = c.song.subsongs[0];
  EXPECT_EQ(s.endBar, 2);
  EXPECT_EQ(s.layout[0][1].pattern, 3);
  EXPECT_EQ(s.layout[0][2].pattern, 0);
}

TEST(MugicianImport, SubsongsCountSongsWithSequencesButTakeTheFirstSongs) {
  // Song 0 has no sequence and song 1 has one: one Subsong, made from song 0, which plays nothing.
  ModuleBuilder m = MinimalModule();
  m.songs[1] = m.songs[0];
  m.songs[1].title = "Second";
  m.songs[0] = {};
  m.songs[0].title = "First";
  m.songs[0].steps = 3;
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  ASSERT_EQ(c.song.SubsongCount(), 1);
  EXPECT_EQ(FixedString(c.song.subsongs[0].name), "First");
  EXPECT_EQ(c.song.subsongs[0].endBar, 0);
  EXPECT_EQ(c.song.subsongs[0].layout[0][0].pattern, 0);
}

TEST(MugicianImport, AModuleWithoutInstrumentsGetsTheTemplateInstrument) {
  ModuleBuilder m = MinimalModule();
  m.instruments.clear();
  const Converted c = Convert(m);
  ASSERT_EQ(c.code, kMugicianOk);
  ASSERT_EQ(c.song.InstrumentCount(), 1);
  const Instrument& in = c.song.Instr(0);
  const Instrument& t = InstrumentTemplate();
  EXPECT_EQ(in.waves, t.waves);
  EXPECT_EQ(in.effects[0].srcWave1, 0);
  // The template's volume loop point is 255, its name is "Empty" and its first effect reads wave
  // 0.
  EXPECT_EQ(in.amLoopPoint, 255);
  EXPECT_EQ(FixedString(in.name), "Empty");
  EXPECT_EQ(CheckSongInvariants(c.song), "");
}

// The Import command's file work: a converted module or, on any failure, the target untouched.
class ReadMugicianFileTest : public ::testing::Test {
 protected:
  // The name "Before" and arpeggio tables filled with 5 mark the starting state, so Untouched
  // notices any write by a failing read.
  void SetUp() override {
    NewSong(song);
    SetFixedString(song.subsongs[0].name, "Before");
    song.arpeggioTables.fill(5);
  }
  bool Untouched() const {
    return song.SubsongCount() == 1 && FixedString(song.subsongs[0].name) == "Before" &&
           song.arpeggioTables[0] == 5;
  }
  Song song;
};

TEST_F(ReadMugicianFileTest, AModuleBecomesTheSongWithTheDefaultArpeggioTables) {
  ModuleBuilder m = MinimalModule();
  m.tracks.resize(2);
  const std::string path = TempFile("good.dmu", m.Bytes());
  // ReadMugicianFile puts in the default arpeggio tables itself, replacing the 5s, and the subsong
  // is named after MinimalModule's first song.
  ASSERT_EQ(ReadMugicianFile(path, song), kMugicianOk);
  EXPECT_EQ(song.PatternCount(), 3);
  EXPECT_EQ(song.patternNames[2], "pat002");
  EXPECT_EQ(FixedString(song.subsongs[0].name), "Tiny");
  EXPECT_EQ(song.header.reserved[0], 0);
  EXPECT_EQ(song.arpeggioTables, DefaultArpeggioTables());
  EXPECT_EQ(CheckSongInvariants(song), "");
}

TEST_F(ReadMugicianFileTest, EveryFailureLeavesTheTargetAlone) {
  ModuleBuilder bad = MinimalModule();
  bad.songs[0] = {};
  std::vector<uint8_t> flagged = MinimalModule().Bytes();
  // A non-zero byte 24 breaks the signature even though the rest is a valid module.
  flagged[24] = 1;
  const std::vector<uint8_t> good = MinimalModule().Bytes();
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    int code;
  };
  const Case cases[] = {
      {"text.dmu", {'h', 'e', 'l', 'l', 'o'}, kMugicianNotModule},
      {"flag.dmu", flagged, kMugicianNotModule},
      {"header.dmu", bad.Bytes(), kMugicianBadHeader},
      {"short.dmu", std::vector<uint8_t>(good.begin(), good.end() - 10), kMugicianReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ReadMugicianFile(TempFile(c.file, c.bytes), song), c.code);
    EXPECT_TRUE(Untouched());
  }
  const std::string missing = "/nonexistent/dir/song.dmu";
  const int code = ReadMugicianFile(missing, song);
  EXPECT_EQ(code, kMugicianCannotOpen);
  // The message for a file that cannot be opened contains its path.
  EXPECT_NE(MugicianResultMessage(code, missing).text.find(missing), std::string::npos);
  EXPECT_TRUE(Untouched());
}

// A module with a bit of everything, for damage runs.
ModuleBuilder RichModule() {
  ModuleBuilder m = MinimalModule();
  m.arpeggioFlag = 1;
  m.tracks.resize(3);
  m.Row(1, 0, 12, 1, 40, 3);
  m.Row(2, 5, 30, 2, 74, 9);
  m.Step(0, {{{1, 3}, {2, -3}, {0, 0}, {2, 0}}});
  m.songs[2].title = "Other";
  m.Step(2, {{{2, 5}, {1, 3}, {0, 1}, {1, 0}}});
  m.waveforms = {Ramp(0), Ramp(3)};
  m.samples = {{0, 8, 2, "a"}, {4, 12, 0, "b"}};
  m.sampleData.assign(16, 17);
  m.instruments = {{1, 32, 1, 0, 2, 1, 0, 3, 4, 5, 0, 8, 0, 1, 2, 2},
                   {33, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 1, 0, 0, 0}};
  return m;
}

TEST(MugicianImport, DamagedModulesNeverCrashAndGiveACode) {
  const std::vector<uint8_t> good = RichModule().Bytes();
  ASSERT_EQ(Convert(good).code, kMugicianOk);
  // Any code between kMugicianOk and kMugicianNoMemory is accepted; only a converted Song is then
  // checked for counts that agree with their arrays and for layout entries that all name a
  // pattern.
  auto check = [](const std::vector<uint8_t>& bytes) {
    const Converted c = Convert(bytes);
    EXPECT_GE(c.code, kMugicianOk);
    EXPECT_LE(c.code, kMugicianNoMemory);
    if (c.code != kMugicianOk) return;
    // Counts and arrays agree and every layout entry names a pattern (cell instrument bytes are
    // copied as the module has them and may name no Instrument).
    EXPECT_EQ(size_t(c.song.PatternCount()) * kPatternRows, c.song.patterns.size());
    EXPECT_EQ(size_t(c.song.PatternCount()), c.song.patternNames.size());
    EXPECT_EQ(size_t(c.song.SubsongCount()), c.song.subsongs.size());
    EXPECT_EQ(size_t(c.song.InstrumentCount()), c.song.instruments.size());
    EXPECT_GE(c.song.InstrumentCount(), 1);
    EXPECT_GE(c.song.PatternCount(), 2);
    for (const Subsong& s : c.song.subsongs)
      for (const ChannelLayout& l : s.layout)
        for (const LayoutEntry& e : l) ASSERT_LT(e.pattern, c.song.PatternCount());
  };
  // Every shorter prefix of the module, from zero bytes up to one byte short.
  for (size_t length = 0; length < good.size(); ++length)
    check(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(length)));
  for (size_t i = 0; i < 204 + 16; ++i)  // every byte of the header, song headers and sequences
    for (uint8_t flip : {0x01, 0x10, 0x80, 0xFF}) {
      std::vector<uint8_t> damaged = good;
      damaged[i] ^= flip;
      check(damaged);
    }
}

}  // namespace
}  // namespace sonimox
