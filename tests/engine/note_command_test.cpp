// Note-on, the frequency table and the 77 pattern commands.
#include <functional>
#include <string>
#include <vector>

#include "model/pattern_commands.h"
#include "voice_fixture.h"

namespace sonimox {
namespace {

using testing::VoiceFixture;

TEST(FrequencyTable, AFreshEngineHasTheTable) {
  Song song;
  NewSong(song);
  PlaybackEngine engine{song};
  struct Case {
    int ft, n, freq;
  };
  // Each case is traced through the table formula trunc(220 * 2^((48 + 16n - ft) / 192) + 0.5).
  // For ft 0 and n 0 this is 220 * 2^0.25 ≈ 261.6, which rounds to 262. For ft 15 and n 0 the
  // exponent is 33/192, giving ≈ 247.8 and so 248.
  for (Case c : {Case{0, 0, 262}, Case{0, 1, 277}, Case{0, 12, 523}, Case{15, 0, 248}, Case{0, 96, 66976}})
    EXPECT_EQ(engine.freqTable[size_t(c.ft)][size_t(c.n)], c.freq) << c.ft << "," << c.n;
  // One column is a semitone, sixteen rows lower the pitch by less than one.
  for (int n = 1; n < 128; ++n) {
    // Within row 0 each column raises the exponent by 16/192, so every entry must be strictly
    // larger than the one to its left.
    EXPECT_GT(engine.freqTable[0][size_t(n)], engine.freqTable[0][size_t(n - 1)]);
    // Row 15, column n has exponent 33 + 16n, and row 0, column n - 1 has 32 + 16n. Even the
    // lowest fine-tune row therefore stays one step above the previous semitone.
    EXPECT_GT(engine.freqTable[15][size_t(n)], engine.freqTable[0][size_t(n - 1)]);
  }
}

// FrequencyAt clamps the fine-tune row to 0..15 and the column to 0..127 independently.
// Out-of-range pairs such as (32767, -32768) therefore land on a corner, here t[15][0].
TEST(FrequencyTable, LookupsOutsideTheTableAreClamped) {
  Song song;
  NewSong(song);
  PlaybackEngine engine{song};
  const auto& t = engine.freqTable;
  struct Case {
    int ft, column, expected;
  };
  // Clamped columns read t[ft][0] or t[ft][127], and a clamped row keeps its column. This shows
  // the two limits do not interact.
  for (Case c : {Case{0, -5, t[0][0]}, Case{0, 128, t[0][127]}, Case{3, 400, t[3][127]},
                 Case{-1, 10, t[0][10]}, Case{16, 10, t[15][10]}, Case{32767, -32768, t[15][0]}})
    EXPECT_EQ(FrequencyAt(engine, c.ft, c.column), c.expected) << c.ft << "," << c.column;
}

TEST(PatternCommands, NamesFollowTheFixedBuild) {
  std::vector<std::string> expected = {
      "NONE",        "PITCHBEND",      "CHNG WAVEFORM",  "CHNG WAVELENGTH", "CHNG MASTER VOL",
      "CHNG AMWAVE", "CHNG AMSPD",     "CHNG AMLPPOINT", "CHNG FINETUNE",   "CHNG FMWAVE",
      "CHNG FMSPD",  "CHNG FMLPPOINT", "CHNG FMDELAY",   "CHNG ARPEGGIO"};
  // The four effect slots each contribute the same eleven field names, in slot order. That makes
  // 44 names after the 14 fixed ones.
  for (int n = 1; n <= 4; ++n)
    for (const char* f : {"DESTWAVE", "SRCWAVE1", "SRCWAVE2", "OSCWAVE", "VARIABLE1", "VARIABLE2", "FXSPEED",
                          "OSCSPEED", "OSCSELECT", "TYPE", "RESETEFFECT"})
      expected.push_back("CHNG EFF#" + std::to_string(n) + " " + f);
  // The wave reset commands follow at indices 58..73, and the last three follow at 74..76.
  // Together that is 14 + 44 + 16 + 3 = 77.
  for (int w = 1; w <= 16; ++w) expected.push_back("CHNG RESET WAVE #" + std::to_string(w));
  for (const char* s : {"CHNG BPM", "CHNG GROOVE", "FIRE EXTERNAL EVENT"}) expected.push_back(s);
  // ASSERT rather than EXPECT, because the loop below indexes `expected` by every command number
  // up to the count.
  ASSERT_EQ(expected.size(), size_t(kPatternCommandCount));
  for (int c = 0; c < kPatternCommandCount; ++c) EXPECT_EQ(PatternCommandName(c), expected[size_t(c)]) << c;
  // Indices past the last command and negative indices both yield an empty name rather than
  // failing.
  EXPECT_EQ(PatternCommandName(77), "");
  EXPECT_EQ(PatternCommandName(-1), "");
}

// Wave w of instrument i is filled with 1000 * i + w, so any copied work wave shows where it came
// from. For example, instrument 2, wave 5 holds 2005.
struct NoteOnFixture : VoiceFixture {
  NoteOnFixture() {
    SetInstrumentCount(3);
    for (int i = 0; i < 3; ++i)
      for (int w = 0; w < kWaves; ++w) instr(i).waves[size_t(w)] = Filled(int16_t(1000 * i + w));
  }
};

TEST_F(NoteOnFixture, LoadsTheInstrumentWithItsSampleAndWaves) {
  Instrument& a = instr(1);
  a.sampleData.assign(1000, 7);
  a.startPoint = 10;
  a.loopPoint = 20;
  a.endPoint = 900;
  a.loopFlg = 1;
  a.bidirLoopFlg = 1;
  a.fmDelay = 5;
  a.resetWave.fill(0);
  a.resetWave[3] = 1;
  // Channel state is dirtied first, so the checks below show which fields NoteOn overwrites and
  // which it leaves alone.
  ch(2).workWaves[4] = Filled(-5);
  ch(2).direction = 1;
  ch(2).bend = 99;
  ch(2).arpStep = 7;

  // The instrument number in a note-on counts from 1, with 0 meaning none. Number 2 therefore
  // loads instr(1), which is the value c.instrument reports.
  NoteOn(engine, 2, 2, 60);
  const ChannelState& c = ch(2);
  EXPECT_EQ(c.instrument, 1);
  EXPECT_EQ(c.sampleData, &a.sampleData);
  // Sample positions are stored as points times 256, so start point 10 becomes 2560. Loop and end
  // points are scaled the same way.
  EXPECT_EQ(c.samplePos, 10 * 256);
  EXPECT_EQ(c.loopPos, 20 * 256);
  EXPECT_EQ(c.endPos, 900 * 256);
  EXPECT_EQ(c.loopFlg, 1);
  EXPECT_EQ(c.bidirLoopFlg, 1);
  EXPECT_EQ(c.direction, 0);
  EXPECT_EQ(c.fmDelayCount, 5);
  EXPECT_EQ(c.note, 60);
  EXPECT_EQ(c.bendNote, 60);
  EXPECT_EQ(c.bend, 0);
  EXPECT_EQ(c.arpStep, 0);
  EXPECT_EQ(c.workWaves[3], a.waves[3]);  // flag set: refreshed
  EXPECT_EQ(c.workWaves[4], Filled(-5));  // flag clear: kept
  // Only note-ons that are not ignored update lastNoteChannel, as IgnoredCalls checks.
  EXPECT_EQ(engine.lastNoteChannel, 2);
}

TEST_F(NoteOnFixture, SharedSampleAndNoSample) {
  instr(0).sampleData.assign(500, 1);
  // Here sharedSample 1 makes instrument number 3 (instr(2)) play instr(0)'s sample data. The
  // start point still comes from instr(2).
  instr(2).sharedSample = 1;
  instr(2).startPoint = 3;
  NoteOn(engine, 0, 3, 40);
  EXPECT_EQ(ch(0).sampleData, &instr(0).sampleData);
  EXPECT_EQ(ch(0).samplePos, 3 * 256);  // its own points
  // instr(1) has an empty sample and shares nothing, so the channel gets no sample pointer.
  NoteOn(engine, 1, 2, 40);
  EXPECT_EQ(ch(1).sampleData, nullptr);
  instr(2).sharedSample = 9;  // names no Instrument
  NoteOn(engine, 0, 3, 40);
  EXPECT_EQ(ch(0).sampleData, nullptr);
}

// A note without an instrument number changes the note and restarts the AM cursor. It leaves the
// sample position, the FM delay count and the work waves as they were.
TEST_F(NoteOnFixture, WithoutInstrumentNumberRestartsPitchOnly) {
  instr(0).fmDelay = 4;
  NoteOn(engine, 0, 1, 50);
  ch(0).samplePos = 12345;
  ch(0).fmDelayCount = 1;
  ch(0).workWaves[0] = Filled(77);
  ch(0).amPos = 30;
  NoteOn(engine, 0, 0, 52);
  EXPECT_EQ(ch(0).note, 52);
  EXPECT_EQ(ch(0).amPos, 0);
  EXPECT_EQ(ch(0).samplePos, 12345);
  EXPECT_EQ(ch(0).fmDelayCount, 1);
  EXPECT_EQ(ch(0).workWaves[0], Filled(77));
}

// Four kinds of call are ignored. Instrument number 0 on a channel that never loaded an instrument
// is one. A number above the instrument count is another, even after a valid load. Channel numbers
// outside 0..15 are the last two. None of them touches lastNoteChannel.
TEST_F(NoteOnFixture, IgnoredCalls) {
  NoteOn(engine, 0, 0, 50);  // no instrument yet
  EXPECT_EQ(ch(0).instrument, -1);
  EXPECT_EQ(ch(0).note, 0);
  NoteOn(engine, 0, 4, 50);  // above the count
  EXPECT_EQ(ch(0).instrument, -1);
  EXPECT_EQ(ch(0).note, 0);
  NoteOn(engine, 0, 2, 50);
  NoteOn(engine, 0, 4, 55);
  EXPECT_EQ(ch(0).note, 50);
  NoteOn(engine, 16, 1, 50);  // no such channel
  NoteOn(engine, -1, 1, 50);
  EXPECT_EQ(engine.lastNoteChannel, 0);
}

// instr(1) has every reset flag clear, so loading it copies no waves. The channel keeps instr(0)'s
// wave 5 (value 5) while its instrument index becomes 1.
TEST_F(NoteOnFixture, SwitchingToInstrumentWithoutResetFlagsKeepsTheWaves) {
  NoteOn(engine, 0, 1, 50);
  instr(1).resetWave.fill(0);
  instr(1).masterVolume = 100;
  NoteOn(engine, 0, 2, 50);
  EXPECT_EQ(ch(0).instrument, 1);
  EXPECT_EQ(ch(0).workWaves[5], instr(0).waves[5]);
}

// A slot is cleared only when its type is nonzero and its reset flag is set. Here that is slots 0
// and 3. Slot 1 has type 0 and slot 2 has its flag clear, so both keep their state.
TEST_F(NoteOnFixture, ClearsOnlySlotsWithTypeAndResetFlag) {
  auto& fx = instr(0).effects;
  fx[0] = {.type = 1, .resetEffect = 1};
  fx[1] = {.type = 0, .resetEffect = 1};
  fx[2] = {.type = 5, .resetEffect = 0};
  fx[3] = {.type = 14, .resetEffect = 1};
  NoteOn(engine, 0, 1, 50);
  // Every field is set nonzero, so a field that is cleared shows up as 0 and a kept one shows its
  // busy value.
  EffectState busy{7, 9, 1.5, 2.5, 3.5, 4.5, 5.5, 6, 7, 8};
  for (EffectState& s : ch(0).effectState) s = busy;
  NoteOn(engine, 0, 0, 50);  // also without an instrument number
  for (int k : {0, 3}) {
    const EffectState& s = ch(0).effectState[size_t(k)];
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.oscPos, 0);
    EXPECT_EQ(s.y1, 0);
    EXPECT_EQ(s.y2, 0);
    EXPECT_EQ(s.svfHigh, 0);
    EXPECT_EQ(s.svfBand, 0);
    EXPECT_EQ(s.svfLow, 0);
    EXPECT_EQ(s.a0, 1.5);  // coefficients are recomputed every tick, not reset
  }
  for (int k : {1, 2}) EXPECT_EQ(ch(0).effectState[size_t(k)].position, 7) << k;
}

// Two instruments are loaded and channel 0 plays instrument number 1 (instr(0)). Run issues a
// command with cell note 0 and second parameter 0 on the given channel.
struct CommandFixture : VoiceFixture {
  CommandFixture() {
    SetInstrumentCount(2);
    NoteOn(engine, 0, 1, 48);
  }
  void Run(int command, int param, int channel = 0) { RunCommand(engine, 0, command, param, 0, channel); }
};

// Wave-selecting fields are limited to 15, oscSelect to 1, type to 17, and the reset flags to 0 or
// 1. Wavelength is rounded to the first of 32, 64, 128 or 256 whose bound covers the parameter.
// For example, 49 and 96 both give 64, and 0 gives 32. The other fields take the parameter
// unchanged.
TEST_F(CommandFixture, InstrumentFieldsAndTheirLimits) {
  using Get = std::function<int(const Instrument&)>;
  struct Case {
    int command, param, expected;
    Get get;
  };
  const Get waveform = [](const Instrument& i) { return i.waveform; };
  const Get wavelength = [](const Instrument& i) { return i.wavelength; };
  const Get amWave = [](const Instrument& i) { return i.amWave; };
  const Get slot3 = [](const Instrument& i) { return i.effects[2].srcWave2; };
  const std::vector<Case> cases = {
      {kCmdWaveform, 9, 9, waveform},
      {kCmdWaveform, 200, 15, waveform},
      {kCmdWavelength, 48, 32, wavelength},
      {kCmdWavelength, 49, 64, wavelength},
      {kCmdWavelength, 96, 64, wavelength},
      {kCmdWavelength, 97, 128, wavelength},
      {kCmdWavelength, 192, 128, wavelength},
      {kCmdWavelength, 193, 256, wavelength},
      {kCmdWavelength, 0, 32, wavelength},
      {kCmdMasterVolume, 255, 255, [](const Instrument& i) { return i.masterVolume; }},
      {kCmdAmWave, 16, 15, amWave},  // wave 16 cannot be chosen this way
      {kCmdAmSpd, 200, 200, [](const Instrument& i) { return i.amSpd; }},
      {kCmdAmLoopPoint, 77, 77, [](const Instrument& i) { return i.amLoopPoint; }},
      {kCmdFinetune, 16, 15, [](const Instrument& i) { return i.finetune; }},
      {kCmdFmWave, 255, 15, [](const Instrument& i) { return i.fmWave; }},
      {kCmdFmSpd, 33, 33, [](const Instrument& i) { return i.fmSpd; }},
      {kCmdFmLoopPoint, 250, 250, [](const Instrument& i) { return i.fmLoopPoint; }},
      {kCmdFmDelay, 100, 100, [](const Instrument& i) { return i.fmDelay; }},
      {kCmdArpeggio, 16, 15, [](const Instrument& i) { return i.arpeggio; }},
      {EffectCommand(0, CommandField::DestWave), 16, 15,
       [](const Instrument& i) { return i.effects[0].destWave; }},
      {EffectCommand(1, CommandField::SrcWave1), 3, 3,
       [](const Instrument& i) { return i.effects[1].srcWave1; }},
      {EffectCommand(2, CommandField::SrcWave2), 99, 15, slot3},
      {EffectCommand(3, CommandField::OscWave), 16, 15,
       [](const Instrument& i) { return i.effects[3].oscWave; }},
      {EffectCommand(0, CommandField::Variable1), 255, 255,
       [](const Instrument& i) { return i.effects[0].variable1; }},
      {EffectCommand(1, CommandField::Variable2), 254, 254,
       [](const Instrument& i) { return i.effects[1].variable2; }},
      {EffectCommand(2, CommandField::FxSpeed), 201, 201,
       [](const Instrument& i) { return i.effects[2].fxSpeed; }},
      {EffectCommand(3, CommandField::OscSpeed), 202, 202,
       [](const Instrument& i) { return i.effects[3].oscSpeed; }},
      {EffectCommand(0, CommandField::OscSelect), 5, 1,
       [](const Instrument& i) { return i.effects[0].oscSelect; }},
      {EffectCommand(1, CommandField::Type), 18, 17, [](const Instrument& i) { return i.effects[1].type; }},
      {EffectCommand(1, CommandField::Type), 13, 13, [](const Instrument& i) { return i.effects[1].type; }},
      {EffectCommand(3, CommandField::ResetEffect), 9, 1,
       [](const Instrument& i) { return i.effects[3].resetEffect; }},
      {ResetWaveCommand(0), 0, 0, [](const Instrument& i) { return i.resetWave[0]; }},
      {ResetWaveCommand(15), 0, 0, [](const Instrument& i) { return i.resetWave[15]; }},
      {ResetWaveCommand(15), 7, 1, [](const Instrument& i) { return i.resetWave[15]; }},
  };
  // The cases all write to the same instr(0) in turn. Each one also checks that instr(1) still
  // matches the template, so a command reaches only the channel's own instrument.
  for (const Case& c : cases) {
    Run(c.command, c.param);
    EXPECT_EQ(c.get(instr(0)), c.expected) << PatternCommandName(c.command) << " p=" << c.param;
    EXPECT_EQ(c.get(instr(1)), c.get(InstrumentTemplate())) << "other Instrument untouched";
  }
}

TEST_F(CommandFixture, WritesReachEveryChannelPlayingTheInstrument) {
  // Channel 1 now plays the same instrument as channel 0. The command is issued on channel 1.
  NoteOn(engine, 1, 1, 60);
  Run(kCmdMasterVolume, 10, 1);
  EXPECT_EQ(instr(0).masterVolume, 10);
  // The write went to the shared Instrument, so channel 0's next tick already uses it. (10 *
  // 10000) >> 8 is 390, so the expected volume is -9610.
  modulateChannel(engine, 0);
  EXPECT_EQ(ch(0).volume, ((10 * 10000) >> 8) - 10000);
}

// The BPM parameter is limited to 10..220, so 5 and 0 give 10 and 250 gives 220. samplesPerTick
// follows the limited tempo. Groove is capped at 3, so 200 stores 3.
TEST_F(CommandFixture, TempoAndGrooveGoToTheCurrentSubsong) {
  struct Case {
    int param, bpm, frames;
  };
  for (Case c : {Case{5, 10, 8268}, Case{250, 220, 375}, Case{120, 120, 689}, Case{0, 10, 8268}}) {
    Run(kCmdBpm, c.param);
    EXPECT_EQ(song.subsongs[0].bpm, c.bpm) << c.param;
    EXPECT_EQ(engine.samplesPerTick, c.frames) << c.param;
  }
  Run(kCmdGroove, 2);
  EXPECT_EQ(song.subsongs[0].groove, 2);
  Run(kCmdGroove, 200);
  EXPECT_EQ(song.subsongs[0].groove, 3);
}

// Channel 1 has no instrument, so even the song-wide BPM and groove commands are ignored there.
// Numbers 77, 255 and -1 are outside the command range. NONE and FIRE EXTERNAL EVENT change
// nothing checked here, and channel 16 does not exist.
TEST_F(CommandFixture, IgnoredCommands) {
  const Instrument before = instr(0);
  const Subsong sub = song.subsongs[0];
  Run(kCmdBpm, 200, 1);  // channel 1 has no instrument
  Run(kCmdGroove, 1, 1);
  Run(kCmdMasterVolume, 1, 1);
  Run(77, 5);
  Run(255, 5);
  Run(-1, 5);
  Run(kCmdFireExternalEvent, 5);
  Run(kCmdNone, 5);
  Run(kCmdMasterVolume, 1, 16);
  EXPECT_EQ(song.subsongs[0].bpm, sub.bpm);
  EXPECT_EQ(song.subsongs[0].groove, sub.groove);
  EXPECT_EQ(instr(0).masterVolume, before.masterVolume);
  EXPECT_EQ(engine.samplesPerTick, kDefaultTickFrames);
}

// The second parameter is a speed of 20 per unit, so 3 gives 60 and -2 gives -40. bendTarget is a
// frequency difference from the start note. The bend restarts at 0, and bendNote records the
// target note.
TEST_F(CommandFixture, PitchBendStartsAtTheCellNoteThenChainsFromTarget) {
  const auto& f = engine.freqTable[0];
  NoteOn(engine, 0, 0, 40);
  RunCommand(engine, 40, kCmdPitchBend, 44, 3, 0);
  EXPECT_EQ(ch(0).bend, 0);
  EXPECT_EQ(ch(0).bendTarget, f[44] - f[40]);
  EXPECT_EQ(ch(0).bendSpeed, 60);
  EXPECT_EQ(ch(0).bendNote, 44);
  EXPECT_EQ(ch(0).note, 40);
  // Without a note the next glide starts where the previous one was going.
  RunCommand(engine, 0, kCmdPitchBend, 38, -2, 0);
  EXPECT_EQ(ch(0).note, 44);
  EXPECT_EQ(ch(0).bendTarget, f[38] - f[44]);
  EXPECT_EQ(ch(0).bendSpeed, -40);
  // Targets above the table use its last column; the fine-tune row is the Instrument's.
  instr(0).finetune = 7;
  // Target 200 is clamped only for the frequency lookup, to column 127 of fine-tune row 7.
  // bendNote still stores 200.
  RunCommand(engine, 0, kCmdPitchBend, 200, 1, 0);
  EXPECT_EQ(ch(0).bendTarget, engine.freqTable[7][127] - engine.freqTable[7][38]);
  EXPECT_EQ(ch(0).bendNote, 200);
}

// bendNote 0 counts as no earlier glide, so the start is the cell note 30 rather than note 0.
TEST_F(CommandFixture, PitchBendWithoutAnyEarlierNoteStartsAtTheCellNote) {
  ch(0).bendNote = 0;
  RunCommand(engine, 30, kCmdPitchBend, 31, 1, 0);
  EXPECT_EQ(ch(0).bendTarget, engine.freqTable[0][31] - engine.freqTable[0][30]);
}

// Rows played through the sequencer: the note-on comes first, then the command of the same cell.
struct RowFixture : CommandFixture {
  // The cell is written, playback is started and one tick is run. That tick plays the first row:
  // its note-on, then its command.
  void PlayCell(PatternCell cell) {
    song.Cell(0, 0) = cell;
    StartSongPlay(engine, 0);
    EngineTick(engine);
  }
};

// Rows last 8 ticks, so 9 ticks reach the second row. Its instrument number 2 with note 0 loads
// nothing, so the volume command lands on instr(0), which the channel already plays.
TEST_F(RowFixture, CellWithInstrumentAndNoNoteOnlyRunsItsCommand) {
  song.Cell(0, 0) = {.note = 50, .instrument = 1};
  song.Cell(0, 1) = {.note = 0, .param = 99, .instrument = 2, .command = kCmdMasterVolume};
  StartSongPlay(engine, 0);
  for (int t = 0; t < 9; ++t) EngineTick(engine);
  EXPECT_EQ(ch(0).instrument, 0);
  EXPECT_EQ(ch(0).note, 50);
  EXPECT_EQ(instr(0).masterVolume, 99);
  EXPECT_EQ(instr(1).masterVolume, 255);
}

// The note-on of the same cell loads instr(1) before the command runs, so the command writes
// instr(1) rather than the earlier instr(0).
TEST_F(RowFixture, CommandActsOnTheInstrumentLoadedInTheSameCell) {
  PlayCell({.note = 50, .param = 99, .instrument = 2, .command = kCmdMasterVolume});
  EXPECT_EQ(instr(1).masterVolume, 99);
  EXPECT_EQ(instr(0).masterVolume, 255);
}

// On a channel with no instrument both the note and its command are dropped, so the subsong keeps
// its 120 bpm.
TEST_F(RowFixture, NoteWithInstrumentZeroOnAnEmptyChannelIsIgnoredWithItsCommand) {
  PlayCell({.note = 50, .param = 99, .instrument = 0, .command = kCmdBpm});
  EXPECT_EQ(ch(0).instrument, -1);
  EXPECT_EQ(song.subsongs[0].bpm, 120);
}

// Instrument number 9 exceeds the count of 2, so the second row's note-on is ignored. Its command
// still runs against instr(0), which stays loaded.
TEST_F(RowFixture, TooLargeInstrumentIsIgnoredButTheCommandRuns) {
  song.Cell(0, 0) = {.note = 50, .param = 77, .instrument = 1, .command = 0};
  song.Cell(0, 1) = {.note = 52, .param = 66, .instrument = 9, .command = kCmdMasterVolume};
  StartSongPlay(engine, 0);
  for (int t = 0; t < 9; ++t) EngineTick(engine);
  EXPECT_EQ(ch(0).instrument, 0);
  EXPECT_EQ(ch(0).note, 50);
  EXPECT_EQ(instr(0).masterVolume, 66);
}

}  // namespace
}  // namespace sonimox
