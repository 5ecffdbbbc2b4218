// The sound module and the editors' note path, fed through the event queue as the driver feeds it.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/voice.h"
#include "midi/midi_module.h"

namespace sonimox {
namespace {

// A sound output whose stop, start and clear are the test's own.
class ScriptedSoundOutput final : public SoundOutput {
 public:
  // Hooks a test sets to watch or script the output; a hook left empty makes Stop or Clear do
  // nothing.
  std::function<void()> stop, clear;
  std::function<int()> start;
  void SetLatency(int) override {}
  int Latency() const override { return 0; }
  // Start hands back the hook's result, so a test can make starting report a code such as 3 and
  // check that the module passes it on. With no hook it reports 0.
  int Start() override { return start ? start() : 0; }
  void Stop() override {
    if (stop) stop();
  }
  void Clear() override {
    if (clear) clear();
  }
  UserMessage StartMessage(int) const override { return {}; }
  // Reports the output as never running, whatever was started.
  bool Running() const override { return false; }
};

}  // namespace
}  // namespace sonimox

namespace sonimox {
namespace {

// Each test gets a fresh song, engine and MIDI state, with the engine built over the fixture's own
// song.
struct MidiFixture : ::testing::Test {
  Song song;
  PlaybackEngine engine{song};
  MidiState midi;

  MidiFixture() {
    NewSong(engine);
    // The loop adds four instruments. The program-change cases clamp a program of 100 to index 4,
    // so they rely on the song then holding indices 0 to 4.
    for (int i = 1; i < 5; ++i) {  // five Instruments
      song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
    }
    // The queue stands where the driver would push. Send fills it and each handle call drains it.
    midi.queue = std::make_shared<MidiEventQueue>();
    // All 16 engine channels are usable unless a test narrows them or enters the module, which
    // sets the count from the reservations.
    engine.channelsInUse = 16;
  }

  // Defaults to velocity 100 on device 0. The ASSERT fails the test if the queue is full, but it
  // only returns from this helper, so the caller goes on.
  void Send(int status, int d1, int d2 = 100, int device = 0) {
    MidiEvent e;
    e.device = device;
    e.message = PackMidiMessage(status, d1, d2);
    ASSERT_TRUE(pushEvent(*midi.queue, e));
  }
  MidiChannelSetup& Setup(int channel) { return midi.setups[size_t(channel)]; }
  // Engine channels that hold an instrument.
  std::vector<int> Sounding() const {
    std::vector<int> out;
    for (int c = 0; c < kChannels; ++c)
      if (engine.channels[size_t(c)].instrument >= 0) out.push_back(c);
    return out;
  }
  // Engine channels whose voices are fading out or faded.
  std::vector<int> Released() const {
    std::vector<int> out;
    for (int c = 0; c < kChannels; ++c)
      if (engine.channels[size_t(c)].releasePos >= 0) out.push_back(c);
    return out;
  }
  // Sends one note on, handles it and returns the engine channel that got it (-1: none).
  int PlayModuleNote(int midiChannel, int note) {
    // Clearing the channels first lets Sounding show only this note. The round-robin position kept
    // in the setups is untouched, so successive calls walk the block.
    ResetChannels(engine);
    Send(0x90 | midiChannel, note);
    handleMidiModuleEvents(midi, engine);
    const std::vector<int> sounding = Sounding();
    if (sounding.empty()) return -1;
    EXPECT_EQ(sounding.size(), 1u);
    return sounding[0];
  }
};

TEST_F(MidiFixture, NotesGoRoundRobinOverTheMidiChannelsBlock) {
  Setup(0).reservedChannels = 4;
  Setup(1).reservedChannels = 2;
  Setup(2) = {.active = 1, .instrumentIndex = 3, .reservedChannels = 3};
  std::vector<int> channels;
  for (int note : {60, 62, 64, 65, 67, 69, 71}) {
    const int c = PlayModuleNote(2, note);
    channels.push_back(c);
    ASSERT_GE(c, 0);
    EXPECT_EQ(engine.channels[size_t(c)].note, note);
    EXPECT_EQ(engine.channels[size_t(c)].instrument, 3);
  }
  // Setups 0 and 1 take engine channels 0 to 3 and 4 to 5, so MIDI channel 2's block is 6 to 8.
  // The round robin moves on before it plays: the first note goes to offset 1 (channel 7), then to
  // 8, then wraps to 6.
  EXPECT_EQ(channels, (std::vector<int>{7, 8, 6, 7, 8, 6, 7}));
}

// Releasing a key sends a note off, or a note on with velocity 0: neither retriggers the note
// nor moves the round robin on (nor, with no note sounding, ends anything).
TEST_F(MidiFixture, KeyReleasesAndOtherMessagesPlayNothing) {
  Setup(0) = {.active = 1, .reservedChannels = 3};
  Send(0x80, 60, 0);   // note off
  Send(0xE0, 0, 64);   // pitch bend
  Send(0xA0, 60, 10);  // aftertouch
  // Channel pressure, which has only one data byte.
  Send(0xD0, 10);
  Send(0xF8, 0, 0);   // clock
  Send(0x90, 60, 0);  // velocity 0
  handleMidiModuleEvents(midi, engine);
  EXPECT_TRUE(Sounding().empty());
  // None of these touched the round-robin position, which still stands at offset 0.
  EXPECT_EQ(Setup(0).nextVoice, 0);

  Send(0x90, 61, 1);
  Send(0x90, 61, 0);
  Send(0x90, 62, 127);
  Send(0x90, 62, 0);
  handleMidiModuleEvents(midi, engine);
  // Velocity 1 plays like any other. Sounding counts every channel still holding an instrument,
  // released or not, so both notes show.
  EXPECT_EQ(Sounding(), (std::vector<int>{1, 2}));
  EXPECT_EQ(engine.channels[1].note, 61);
  EXPECT_EQ(engine.channels[2].note, 62);
  EXPECT_EQ(Setup(0).nextVoice, 2);
}

TEST_F(MidiFixture, ANoteOffEndsTheVoiceThatPlaysItsKey) {
  Setup(0) = {.active = 1, .reservedChannels = 3};
  Setup(1) = {.active = 1, .instrumentIndex = 2, .reservedChannels = 2};
  Send(0x90, 60);  // engine channel 1
  Send(0x90, 62);  // 2
  Send(0x91, 60);  // 4
  Send(0x90, 64);  // 0
  handleMidiModuleEvents(midi, engine);
  ASSERT_EQ(Sounding(), (std::vector<int>{0, 1, 2, 4}));
  struct Step {
    int status, note, velocity;
    std::vector<int> released;
  };
  // Each step lists every channel released so far, since releases accumulate over the steps.
  for (const Step& step : {Step{0x80, 62, 64, {2}}, Step{0x90, 60, 0, {1, 2}},  // velocity 0
                           Step{0x80, 61, 0, {1, 2}},                           // no voice plays it
                           Step{0x82, 64, 0, {1, 2}},                           // another MIDI channel's key
                           Step{0x81, 60, 0, {1, 2, 4}}}) {
    Send(step.status, step.note, step.velocity);
    handleMidiModuleEvents(midi, engine);
    EXPECT_EQ(Released(), step.released) << std::hex << step.status << " " << std::dec << step.note;
  }
  EXPECT_EQ(Sounding(), (std::vector<int>{0, 1, 2, 4}));  // fading voices keep their Instrument
  Send(0x90, 67);  // the round robin comes to channel 1 again: a new note there sounds
  handleMidiModuleEvents(midi, engine);
  // The new note clears channel 1's release, leaving only channels 2 and 4 fading.
  EXPECT_EQ(Released(), (std::vector<int>{2, 4}));
}

TEST_F(MidiFixture, AVoiceTakenByAnotherKeyIsNotEndedByTheOldKeysNoteOff) {
  Setup(0) = {.active = 1, .reservedChannels = 2};
  for (int note : {60, 62, 64}) Send(0x90, note);  // 64 takes 60's voice, channel 1
  Send(0x80, 60);
  handleMidiModuleEvents(midi, engine);
  // Channel 1 now plays 64, so the note off for 60 finds no voice of its key and releases nothing.
  EXPECT_TRUE(Released().empty());
  Send(0x80, 64);
  handleMidiModuleEvents(midi, engine);
  EXPECT_EQ(Released(), std::vector<int>{1});
  // A key struck twice sounds on two voices; its note off ends both.
  Send(0x90, 70);
  Send(0x90, 70);
  Send(0x80, 70);
  handleMidiModuleEvents(midi, engine);
  // Key 70 lands on channel 0 and then on channel 1, replacing 62 and 64, so one note off for it
  // releases both.
  EXPECT_EQ(Released(), (std::vector<int>{0, 1}));
}

TEST_F(MidiFixture, WithNoteOffsIgnoredNotesSoundUntilTheirVoicePlaysAnother) {
  midi.noteOffEndsNotes = false;
  Setup(0) = {.active = 1, .reservedChannels = 2};
  Send(0x90, 60);
  Send(0x80, 60);
  Send(0x90, 60, 0);
  handleMidiModuleEvents(midi, engine);
  // Neither the note off nor the velocity-0 note on released or replaced the note on channel 1.
  EXPECT_EQ(Sounding(), std::vector<int>{1});
  EXPECT_TRUE(Released().empty());
  EXPECT_EQ(Setup(0).nextVoice, 1);  // velocity 0 still plays nothing
}

TEST_F(MidiFixture, PanicSilencesEveryVoiceAndForgetsTheKeys) {
  Setup(0) = {.active = 1, .reservedChannels = 2};
  Setup(4) = {.active = 1, .reservedChannels = 3};
  Send(0x90, 60);
  Send(0x94, 61);
  handleMidiModuleEvents(midi, engine);
  // MIDI channel 0's block is engine channels 0 and 1, and MIDI channel 4's block starts at 2, so
  // one note sounds in each.
  ASSERT_EQ(Sounding().size(), 2u);
  MidiPanic(midi, engine);
  EXPECT_TRUE(Sounding().empty());
  Send(0x90, 72);  // channel 0 (the round robin runs on)
  Send(0x90, 73);  // channel 1, where 60 played before the panic
  Send(0x80, 60);
  handleMidiModuleEvents(midi, engine);
  // The note off for 60 releases nothing: the panic dropped the record of which voice played it,
  // and channel 1 now plays 73.
  EXPECT_TRUE(Released().empty());
}

// Module notes are live notes: the voice has its pitch at once, not at the next tick.
TEST_F(MidiFixture, AModuleNoteSoundsAtItsPitchAtOnce) {
  Setup(0) = {.active = 1, .reservedChannels = 1};
  // A tick is 500 frames away, so a pitch set only on a tick would not yet be in the channel.
  engine.frameCountdown = 500;
  Send(0x90, 60);
  handleMidiModuleEvents(midi, engine);
  EXPECT_EQ(engine.channels[0].freq, engine.freqTable[0][60]);
}

TEST_F(MidiFixture, AnActiveChannelWithoutReservationPlaysNothingButTakesProgramChanges) {
  Setup(5) = {.active = 1, .programChange = 1};
  // MIDI channel 0 takes all 16 engine channels, leaving none for channel 5.
  Setup(0).reservedChannels = 16;
  Send(0x95, 60);
  Send(0xC5, 2);
  const MidiModuleUpdate update = handleMidiModuleEvents(midi, engine);
  EXPECT_TRUE(Sounding().empty());
  EXPECT_EQ(Setup(5).instrumentIndex, 2);
  // A program change reports that the display needs refreshing.
  EXPECT_TRUE(update.refreshDisplay);
}

TEST_F(MidiFixture, ProgramChangesNeedTheFlagsAndStayWithinTheInstruments) {
  struct Case {
    int16_t active, programChange;
    int program;
    int16_t expected;
    bool refresh;
  };
  // Program 100 clamps to the last instrument index, 4. An inactive channel, or one without the
  // programChange flag, keeps instrument 1 and asks for no refresh.
  for (Case c : {Case{1, 1, 100, 4, true}, Case{1, 1, 4, 4, true}, Case{1, 1, 0, 0, true},
                 Case{0, 1, 3, 1, false}, Case{1, 0, 3, 1, false}}) {
    // Reassigning the whole setup in each case puts the instrument back at 1 before the program
    // change.
    Setup(9) = {.active = c.active, .instrumentIndex = 1, .programChange = c.programChange};
    Send(0xC9, c.program);
    const MidiModuleUpdate update = handleMidiModuleEvents(midi, engine);
    EXPECT_EQ(Setup(9).instrumentIndex, c.expected) << c.program;
    EXPECT_EQ(update.refreshDisplay, c.refresh) << c.program;
  }
}

TEST_F(MidiFixture, ControlChange123OrAboveStopsAllSoundFromAnyMidiChannel) {
  for (int control : {123, 127}) {
    {
      // The notes are started directly on the engine under its lock, so they belong to no MIDI
      // channel's block or key record.
      EngineLock lock(engine.lock);
      NoteOn(engine, 0, 1, 60);
      NoteOn(engine, 11, 2, 64);
    }
    ASSERT_EQ(Sounding().size(), 2u);
    Send(0xBE, control, 0);  // MIDI channel 14: not active, no control changes
    handleMidiModuleEvents(midi, engine);
    // Control 127 stops the sound as 123 does, even though the channel sending it is neither
    // active nor set for control changes.
    EXPECT_TRUE(Sounding().empty()) << control;
  }
}

TEST_F(MidiFixture, ControlChange16ChoosesAnyCommandButTheTempoAndPitchOnes) {
  Setup(3) = {.active = 1, .controlChange = 1, .controlParam = 8};
  // Values the module refuses leave the earlier choice, 8, in place.
  for (int value : {1, 74, 75, 77, 100, 127}) {
    Send(0xB3, 16, value);
    handleMidiModuleEvents(midi, engine);
    EXPECT_EQ(Setup(3).controlParam, 8) << value;
  }
  // Accepted values are stored as they come.
  for (int value : {0, 2, 73, 76}) {
    Send(0xB3, 16, value);
    handleMidiModuleEvents(midi, engine);
    EXPECT_EQ(Setup(3).controlParam, value);
  }
  Setup(3).controlChange = 0;
  Send(0xB3, 16, 4);
  handleMidiModuleEvents(midi, engine);
  // With the controlChange flag cleared, control 16 no longer changes the choice, which stays at
  // the last accepted value, 76.
  EXPECT_EQ(Setup(3).controlParam, 76);
}

TEST_F(MidiFixture, ControlChanges17And18RunTheCommandOnTheEngineChannelOfTheSameNumber) {
  Setup(3) = {.active = 1, .controlChange = 1};
  {
    EngineLock lock(engine.lock);
    NoteOn(engine, 3, 3, 60);  // engine channel 3 plays Instrument index 2
  }
  Send(0xB3, 16, 4);  // CHNG MASTER VOL
  // Control 17 on MIDI channel 3 runs the chosen command on engine channel 3. Here it sets the
  // master volume of that channel's instrument to 50.
  Send(0xB3, 17, 50);
  handleMidiModuleEvents(midi, engine);
  EXPECT_EQ(song.Instr(2).masterVolume, 50);
  Send(0xB3, 18, 100);
  // The same command through control 18 with the value 100 gives 200.
  handleMidiModuleEvents(midi, engine);
  EXPECT_EQ(song.Instr(2).masterVolume, 200);
  // Without the flag nothing runs.
  Setup(3).controlChange = 0;
  Send(0xB3, 17, 7);
  handleMidiModuleEvents(midi, engine);
  EXPECT_EQ(song.Instr(2).masterVolume, 200);
}

TEST_F(MidiFixture, EventsOfOtherDevicesAreReadAndDropped) {
  // Only events from device 2 count; the ones below come from devices 0, 1 and 7.
  midi.selectedMidiDevice = 2;
  Setup(0) = {.active = 1, .programChange = 1, .reservedChannels = 4};
  Send(0x90, 60, 100, 0);
  Send(0xC0, 3, 0, 1);
  Send(0xBF, 123, 0, 7);
  handleMidiModuleEvents(midi, engine);
  // Events of other devices are still taken off the queue, so they cannot pile up in it.
  EXPECT_EQ(midi.queue->count.load(), 0);
  EXPECT_TRUE(Sounding().empty());
  // The program change and the control 123 from other devices had no effect either.
  EXPECT_EQ(Setup(0).instrumentIndex, 0);

  Send(0x90, 60, 100, 2);
  handleMidiModuleEvents(midi, engine);
  // The device-2 note takes the block's offset 1, the round robin's first step.
  EXPECT_EQ(Sounding(), std::vector<int>{1});
}

TEST_F(MidiFixture, TheActivityLightTogglesOncePerNotificationStartingRed) {
  Send(0x90, 60);
  Send(0x90, 62);
  Send(0x90, 64);
  // Three events in one call still toggle the light only once: the light follows calls, not
  // events.
  EXPECT_TRUE(handleMidiModuleEvents(midi, engine).activityLit);
  EXPECT_FALSE(handleMidiModuleEvents(midi, engine).activityLit);
  EXPECT_TRUE(handleMidiModuleEvents(midi, engine).activityLit);
  MidiState noInputs;
  // A fresh MidiState has its own light, which again starts lit.
  EXPECT_TRUE(handleMidiModuleEvents(noInputs, engine).activityLit);
}

// The device choice is kept by name: it follows its device when the list is read again and
// selects nothing while the device is absent.
TEST(MidiDeviceChoice, FollowsTheDeviceByName) {
  MidiState midi;
  // Returns true when a device is selected after following.
  EXPECT_TRUE(FollowSelectedDevice(midi));  // no name, no devices: device 0 stays chosen
  EXPECT_EQ(midi.selectedMidiDevice, 0);
  midi.deviceNames = {"Keys:out", "Pads:out"};
  EXPECT_TRUE(FollowSelectedDevice(midi));
  EXPECT_EQ(midi.selectedMidiDevice, 0);
  EXPECT_EQ(midi.selectedDeviceName, "Keys:out");

  SelectMidiDevice(midi, 1);
  EXPECT_EQ(midi.selectedDeviceName, "Pads:out");
  midi.deviceNames = {"Seq:out", "Keys:out", "Pads:out"};  // a device plugged in before them
  EXPECT_TRUE(FollowSelectedDevice(midi));
  // The index follows the name to its new place in the list.
  EXPECT_EQ(midi.selectedMidiDevice, 2);
  midi.deviceNames = {"Seq:out", "Keys:out"};  // unplugged
  EXPECT_FALSE(FollowSelectedDevice(midi));
  EXPECT_EQ(midi.selectedMidiDevice, -1);
  // The name is kept while the device is absent, so that it can be found again.
  EXPECT_EQ(midi.selectedDeviceName, "Pads:out");
  midi.deviceNames = {"Pads:out"};  // back again
  EXPECT_TRUE(FollowSelectedDevice(midi));
  // The device, now the only one in the list, is selected at index 0.
  EXPECT_EQ(midi.selectedMidiDevice, 0);

  SelectMidiDevice(midi, 3);  // beyond the list: none
  EXPECT_EQ(midi.selectedMidiDevice, -1);
}

TEST_F(MidiFixture, WithNoDeviceSelectedNothingPlays) {
  // With index -1, neither the module path nor the editor path plays, yet both empty the queue.
  midi.selectedMidiDevice = -1;
  Setup(0) = {.active = 1, .reservedChannels = 4};
  Send(0x90, 60);
  handleMidiModuleEvents(midi, engine);
  Send(0x90, 60);
  handleEditorMidiEvents(midi, engine, true);
  EXPECT_TRUE(Sounding().empty());
  EXPECT_EQ(midi.queue->count.load(), 0);
}

// SetReservedChannels clamps the request to the range from 0 up to whatever 16 minus the other
// channels' reservations leaves, and returns what it stored.
TEST(MidiReservation, StaysWithinSixteenChannels) {
  struct Case {
    int channel0;  // already reserved by MIDI channel 0
    int value;     // asked for MIDI channel 1
    int expected;
  };
  // For example, 10 already reserved with 7 asked gives 6, the room left. With 16 reserved the
  // result is 0, and a negative request also gives 0.
  for (Case c : {Case{10, 7, 6}, Case{10, 9, 6}, Case{10, 6, 6}, Case{0, 20, 16}, Case{16, 1, 0},
                 Case{3, -1, 0}, Case{3, 13, 13}}) {
    MidiState midi;
    midi.setups[0].reservedChannels = int16_t(c.channel0);
    EXPECT_EQ(SetReservedChannels(midi, 1, c.value), c.expected) << c.channel0 << " " << c.value;
    EXPECT_EQ(midi.setups[1].reservedChannels, c.expected);
    EXPECT_EQ(reservedTotal(midi), c.channel0 + c.expected);
  }
}

TEST_F(MidiFixture, ChannelEchoGivesEachReservedBlockItsMidiChannelsLevel) {
  // Channels no block covers keep whatever level they had, here 7.
  engine.midiMix.midiChannelEcho.fill(7);
  Setup(0) = {.reservedChannels = 4, .echoLevel = 10};
  Setup(1) = {.reservedChannels = 0, .echoLevel = 99};
  Setup(2) = {.reservedChannels = 3, .echoLevel = 30};
  Setup(5) = {.reservedChannels = 2, .echoLevel = 255};
  buildChannelEcho(midi, engine);
  // Blocks are laid in MIDI channel order from engine channel 0. Setup 0 covers 0 to 3, setup 1
  // nothing, setup 2 covers 4 to 6 and setup 5 covers 7 and 8. Channels 9 to 15 keep 7.
  const std::array<int16_t, 16> expected{10, 10, 10, 10, 30, 30, 30, 255, 255, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(engine.midiMix.midiChannelEcho, expected);

  // 4 + 3 + 2 + 7 fills all 16 channels, so setup 15's block is 9 to 15.
  Setup(15) = {.reservedChannels = 7, .echoLevel = 1};
  buildChannelEcho(midi, engine);
  for (int c = 9; c < 16; ++c) EXPECT_EQ(engine.midiMix.midiChannelEcho[size_t(c)], 1);
}

// The mixer gives each voice the echo of the MIDI channel whose notes it plays.
TEST_F(MidiFixture, EveryNoteSoundsWithItsMidiChannelsEcho) {
  const int16_t echo[16] = {0, 11, 0, 33, 44, 0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 255};
  // The reservations sum to 16, so every engine channel belongs to some block.
  const int16_t reserved[16] = {2, 1, 0, 3, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 5};
  for (int ch = 0; ch < 16; ++ch)
    Setup(ch) = {.active = 1, .reservedChannels = reserved[ch], .echoLevel = echo[ch]};
  ScriptedSoundOutput audio;
  // Entering the module sets the channel count from the reservations.
  EXPECT_EQ(EnterMidiModule(midi, engine, audio), 0);
  ASSERT_EQ(engine.channelsInUse, 16);
  // Six rounds exceed the largest block, 5, so every voice of every block is reached at least
  // once.
  for (int round = 0; round < 6; ++round)
    for (int ch = 0; ch < 16; ++ch) {
      if (reserved[ch] == 0) continue;
      const int c = PlayModuleNote(ch, 60);
      ASSERT_GE(c, 0);
      EXPECT_EQ(engine.midiMix.midiChannelEcho[size_t(c)], echo[ch])
          << "MIDI channel " << ch << " voice " << c;
    }
}

TEST_F(MidiFixture, AmplificationAndDelayStayInTheirRanges) {
  struct Case {
    int asked, amplification, delay;
  };
  for (Case c : {Case{10, 20, 2000}, Case{20, 20, 2000}, Case{150, 150, 2000}, Case{1500, 999, 2000},
                 Case{59950, 999, 59950}, Case{60050, 999, 60000}, Case{-5, 20, 2000}}) {
    EXPECT_EQ(SetMidiAmplification(engine, c.asked), c.amplification) << c.asked;
    EXPECT_EQ(engine.midiMix.midiAmplification, c.amplification);
    EXPECT_EQ(SetMidiEchoDelay(engine, c.asked), c.delay) << c.asked;
    EXPECT_EQ(engine.midiMix.midiEchoDelay, c.delay);
  }
}

TEST_F(MidiFixture, RestartingTheAudioUsesTheReservedChannels) {
  Setup(0) = {.reservedChannels = 5, .echoLevel = 40, .nextVoice = 3, .controlParam = 9};
  Setup(7) = {.reservedChannels = 2, .echoLevel = 80, .nextVoice = 1, .controlParam = 2};
  {
    EngineLock lock(engine.lock);
    NoteOn(engine, 4, 1, 60);
  }
  // Records each call to the output together with what the engine looked like at that moment.
  std::vector<std::string> calls;
  // Whether another thread could take the engine lock at that moment.
  auto lockFree = [&] {
    // The try runs on another thread, since the question is whether threads other than the caller
    // are kept out.
    return std::async(std::launch::async,
                      [&] {
                        const bool got = engine.lock.try_lock();
                        if (got) engine.lock.unlock();
                        return got;
                      })
        .get();
  };
  ScriptedSoundOutput audio;
  // Stop must be called while the engine lock is held, which logs it as "stop".
  audio.stop = [&] { calls.push_back(lockFree() ? "stop unlocked" : "stop"); };
  audio.start = [&] {
    // Start must come after the engine has the reserved total of 5 + 2 = 7 channels and no channel
    // holds an instrument.
    calls.push_back(engine.channelsInUse == 7 && Sounding().empty() ? "start" : "start early");
    return 3;
  };
  // The start hook's 3 comes back as the restart's result.
  EXPECT_EQ(restartMidiAudio(midi, engine, audio), 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "start"}));
  EXPECT_TRUE(lockFree());
  EXPECT_EQ(engine.channelsInUse, 7);
  for (const MidiChannelSetup& s : midi.setups) {
    EXPECT_EQ(s.nextVoice, 0);
    // The restart zeroes every setup's round-robin position and chosen command.
    EXPECT_EQ(s.controlParam, 0);
  }
  // The echo is rebuilt: setup 0 covers engine channels 0 to 4 and setup 7 takes 5 and 6.
  EXPECT_EQ(engine.midiMix.midiChannelEcho[4], 40);
  EXPECT_EQ(engine.midiMix.midiChannelEcho[5], 80);
}

TEST_F(MidiFixture, EnteringAndLeavingTheModuleSwitchesTheOutput) {
  // The other setups reserve nothing here, so setup 2's block is engine channels 0 to 5.
  Setup(2) = {.reservedChannels = 6, .echoLevel = 12, .nextVoice = 4, .controlParam = 5};
  song.CurrentSubsong().channelCount = 9;
  std::vector<std::string> calls;
  ScriptedSoundOutput audio;
  audio.stop = [&] { calls.push_back("stop"); };
  audio.start = [&] {
    calls.push_back("start " + std::to_string(engine.channelsInUse) + (engine.midiModuleMode ? " midi" : ""));
    return 0;
  };
  audio.clear = [&] { calls.push_back("clear"); };

  EXPECT_EQ(EnterMidiModule(midi, engine, audio), 0);
  // Entering stops the output, starts it with the reserved 6 channels in module mode, then clears
  // it.
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "start 6 midi", "clear"}));
  EXPECT_EQ(Setup(2).nextVoice, 0);
  EXPECT_EQ(Setup(2).controlParam, 0);
  EXPECT_EQ(engine.midiMix.midiChannelEcho[5], 12);

  calls.clear();
  // Starting the song shows that leaving the module also stops playback.
  PlaySong(engine, 0);
  EXPECT_EQ(LeaveMidiModule(engine, audio), 0);
  // Leaving restarts the output with the subsong's 9 channels, out of module mode.
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "start 9"}));
  EXPECT_FALSE(engine.playing);
  EXPECT_FALSE(engine.midiModuleMode);
}

TEST_F(MidiFixture, WithNothingReservedTheModulePlaysNothing) {
  ScriptedSoundOutput audio;
  EnterMidiModule(midi, engine, audio);
  // With nothing reserved the engine uses no channels, so active MIDI channels have nowhere to
  // play.
  EXPECT_EQ(engine.channelsInUse, 0);
  for (int ch = 0; ch < 16; ++ch) {
    Setup(ch).active = 1;
    Send(0x90 | ch, 60);
  }
  handleMidiModuleEvents(midi, engine);
  EXPECT_TRUE(Sounding().empty());
}

TEST_F(MidiFixture, EditorNotesPlayTheCurrentInstrumentOnTheLiveNoteChannels) {
  song.currentInstrument = 3;
  engine.channelsInUse = 4;
  // The editors take only device 1's events. Each round also sends a device-0 note, which must
  // play nothing.
  midi.selectedMidiDevice = 1;
  std::vector<int> notes;
  const std::vector<std::pair<int, int>> sent{{0x90, 60},  {0x9F, 61}, {0x80, 62},
                                              {0xB0, 123}, {0x93, 63}, {0x91, 64}};
  std::vector<int> channels;
  for (auto [status, note] : sent) {
    ResetChannels(engine);
    Send(status, note, 100, 1);
    Send(0x90, 70, 100, 0);  // another device
    // The callback receives each note the editor played.
    handleEditorMidiEvents(midi, engine, true, [&](int n) { notes.push_back(n); });
    for (int c : Sounding()) {
      channels.push_back(c);
      EXPECT_EQ(engine.channels[size_t(c)].instrument, 3);
      EXPECT_EQ(engine.channels[size_t(c)].note, note);
    }
  }
  EXPECT_EQ(notes, (std::vector<int>{60, 61, 63, 64}));
  // The live-note channel moves on before each note and wraps at the 4 channels in use: 1, 2, 3,
  // 0.
  EXPECT_EQ(channels, (std::vector<int>{1, 2, 3, 0}));

  // A key's release (note on with velocity 0) plays nothing, records nothing and leaves the
  // live-note channel where it was.
  ResetChannels(engine);
  const int counter = engine.liveNoteChannel;
  Send(0x90, 63, 0, 1);
  Send(0x9F, 64, 0, 1);
  handleEditorMidiEvents(midi, engine, true, [&](int n) { notes.push_back(n); });
  EXPECT_TRUE(Sounding().empty());
  EXPECT_EQ(notes.size(), 4u);
  EXPECT_EQ(engine.liveNoteChannel, counter);

  // Without the polyphonic keyboard every note goes to channel 0 and the counter stays there.
  Send(0x90, 65, 100, 1);
  // Both notes land on channel 0, so the later one, 66, is the one left sounding.
  Send(0x90, 66, 100, 1);
  ResetChannels(engine);
  handleEditorMidiEvents(midi, engine, false);
  EXPECT_EQ(Sounding(), std::vector<int>{0});
  EXPECT_EQ(engine.channels[0].note, 66);
  EXPECT_EQ(engine.liveNoteChannel, 0);
}

TEST(LiveNoteChannel, AdvancesRoundRobinOnlyWithThePolyphonicKeyboard) {
  Song song;
  PlaybackEngine engine{song};
  engine.channelsInUse = 3;
  std::vector<int> got;
  // Starting from 0, the counter steps before it answers: 1, 2, then it wraps to 0 at the three
  // channels in use.
  for (int i = 0; i < 5; ++i) got.push_back(AdvanceLiveNoteChannel(engine, true));
  EXPECT_EQ(got, (std::vector<int>{1, 2, 0, 1, 2}));
  // Fewer channels than the counter stands at: back to 0.
  engine.channelsInUse = 2;
  // The counter stood at 2, which is not a channel when only 2 are in use, so it goes back to 0.
  EXPECT_EQ(AdvanceLiveNoteChannel(engine, true), 0);
  // Without the polyphonic keyboard the answer is 0 and the counter stays there.
  EXPECT_EQ(AdvanceLiveNoteChannel(engine, false), 0);
  engine.channelsInUse = 16;
  // With 16 channels the counter steps from 0 to 1.
  EXPECT_EQ(AdvanceLiveNoteChannel(engine, true), 1);
}

// Notes played while no screen took MIDI wait in the queue; the next editor plays all of them at
// its first notification. More than the queue holds are dropped and flagged.
TEST_F(MidiFixture, AFullQueueOfNotesAllPlayAtTheFirstNotification) {
  // 3200 events fill the queue; the queue tests show that a 3201st push is refused.
  for (int i = 0; i < 3200; ++i) Send(0x90 | (i % 16), i % 128);
  MidiEvent extra;
  extra.message = PackMidiMessage(0x90, 1);
  EXPECT_FALSE(pushEvent(*midi.queue, extra));
  // The refused push is what sets the overflow flag.
  EXPECT_TRUE(midi.queue->overflow.load());

  engine.channelsInUse = 16;
  int played = 0, lastNote = -1;
  handleEditorMidiEvents(midi, engine, true, [&](int note) {
    ++played;
    lastNote = note;
  });
  EXPECT_EQ(played, 3200);
  // The last event's note is 3199 % 128 = 127.
  EXPECT_EQ(lastNote, 3199 % 128);
  EXPECT_EQ(midi.queue->count.load(), 0);
  // Both counters land on 0, since 3200 advances over 16 channels come back to where they started.
  EXPECT_EQ(engine.liveNoteChannel, 3200 % 16);
  EXPECT_EQ(engine.lastNoteChannel, 3200 % 16);
  // Over 3200 notes every one of the 16 channels received at least one.
  EXPECT_EQ(Sounding().size(), 16u);
}

}  // namespace
}  // namespace sonimox
