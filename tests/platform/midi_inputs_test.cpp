// The MIDI inputs against a real JACK server: JACK's jack_midiseq and RtMidi output ports of the
// test play the part of the keyboards; the notes travel through the driver callback and the queue
// into the sound module and the editors' note path.
#include <RtMidi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/voice.h"
#include "engine/sound_output.h"
#include "midi/midi_module.h"
#include "platform/jack_server.h"
#include "platform/midi_inputs.h"

// libjack's ring buffers (used by the test's own RtMidi output ports) are lock-free code that
// ThreadSanitizer cannot see into; their reports are not about this program.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libjack.so\n";
}

namespace sonimox {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts the notifications the driver's thread posts, and lets the test thread (standing in for
// the user interface) wait for them.
struct Notifications {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;

  std::function<void()> Function() {
    return [this] {
      std::lock_guard<std::mutex> guard(mutex);
      ++count;
      cv.notify_all();
    };
  }
  // Waits for a notification beyond `seen`; false after the timeout.
  bool WaitBeyond(int& seen, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!cv.wait_for(lock, timeout, [&] { return count > seen; })) return false;
    seen = count;
    return true;
  }
};

// A JACK client name of this process's own. Client sockets are named after the client only,
// so tests running side by side on their own servers must not share client names.
std::string Unique(const std::string& base) {
  return base + "-" + std::to_string(getpid());
}

// The MIDI output ports on the server, as RtMidi lists them, once at least `count` exist (one
// client asks again and again: opening and closing clients in a hurry upsets a loaded server).
std::vector<std::string> WaitForOutputPorts(size_t count) {
  RtMidiIn lister(RtMidi::UNIX_JACK, Unique("lister"));
  std::vector<std::string> names;
  const auto deadline = Clock::now() + 10s;
  do {
    names.clear();
    for (unsigned i = 0; i < lister.getPortCount(); ++i) names.push_back(lister.getPortName(i));
    if (names.size() >= count) break;
    std::this_thread::sleep_for(100ms);
  } while (Clock::now() < deadline);
  return names;
}

struct JackMidi : ::testing::Test {
  static inline testing::JackServer* server = nullptr;
  static inline std::string skipReason;

  static void SetUpTestSuite() {
    server = new testing::JackServer;
    if (!server->Start(skipReason)) {
      delete server;
      server = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (!server) GTEST_SKIP() << "No JACK server for a real MIDI peer: " << skipReason;
    NewSong(engine);
    for (int i = 1; i < 3; ++i) {
      song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
    }
  }

  MidiInputOptions JackOptions() const {
    MidiInputOptions options;
    options.system = MidiSystem::Jack;
    options.clientName = Unique("sonimox");
    return options;
  }
  std::vector<int> Sounding() const {
    std::vector<int> out;
    for (int c = 0; c < kChannels; ++c)
      if (engine.channels[size_t(c)].instrument >= 0) out.push_back(c);
    return out;
  }
  // Waits until `count` events are queued (the notifications may come before the test looks).
  bool WaitForQueued(const MidiState& midi, int count) {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      if (midi.queue->count.load() >= count) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  Song song;
  PlaybackEngine engine{song};
  EngineOnlySoundOutput sound;
  MidiState midi;
  Notifications notifications;
};

TEST_F(JackMidi, NotesFromJackMidiseqPlayOnTheReservedChannels) {
  testing::ChildProcess seq;
  // A half-second loop: C-5 (60) at its start, E-5 (64) a quarter second later, each held 2000
  // frames; jack_midiseq sends them on MIDI channel 0 with a note off after each. A server under
  // load now and then refuses a new client, so it gets three tries.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(seq.Start({"jack_midiseq", Unique("seq"), "22050", "0", "60", "2000", "11025", "64", "2000"},
                          server->LogPath("midiseq")));
    if (!WaitForOutputPorts(1).empty()) break;
    seq.Stop();
  }
  ASSERT_EQ(WaitForOutputPorts(1).size(), 1u) << testing::ReadFile(server->LogPath("midiseq"));

  MidiInputs inputs;
  const MidiOpenResult result = openMidiInputs(inputs, midi, notifications.Function(), JackOptions());
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.message, "");
  ASSERT_TRUE(midi.queue);
  EXPECT_EQ(midi.deviceNames, (std::vector<std::string>{Unique("seq") + ":out", kVirtualMidiPortName}));
  EXPECT_EQ(inputs.deviceCount(), 2);

  // MIDI channel 0 plays Instrument index 1 on all 16 playback channels, so the n-th note lands
  // on channel n (then 0 after 15).
  midi.setups[0] = {.active = 1, .instrumentIndex = 1};
  SetReservedChannels(midi, 0, 16);
  EXPECT_EQ(restartMidiAudio(midi, engine, sound), 0);
  ASSERT_EQ(engine.channelsInUse, 16);

  // The test thread handles each notification like the MIDI module screen would, until four
  // notes played.
  int seen = 0;
  const auto deadline = Clock::now() + 15s;
  while (engine.channels[4].instrument < 0 && Clock::now() < deadline)
    if (notifications.WaitBeyond(seen, 1000ms)) handleMidiModuleEvents(midi, engine);
  seq.Stop();

  const std::vector<int> sounding = Sounding();
  ASSERT_GE(sounding.size(), 4u) << "notes played: " << sounding.size();
  for (size_t i = 0; i < sounding.size(); ++i) {
    const ChannelState& ch = engine.channels[size_t(sounding[i])];
    EXPECT_EQ(sounding[i], int(i) + 1);
    EXPECT_EQ(ch.instrument, 1);
    EXPECT_TRUE(ch.note == 60 || ch.note == 64) << ch.note;
  }
  EXPECT_FALSE(midi.queue->overflow.load());
}

// Ten keyboards: the first eight are opened and listed in the server's order, our own port finds
// no room, and only the selected device's events play.
TEST_F(JackMidi, OnlyTheFirstEightDevicesAreOpenedAndOnlyTheSelectedOnePlays) {
  std::vector<std::unique_ptr<RtMidiOut>> keyboards;
  for (int i = 0; i < 10; ++i) {
    keyboards.push_back(std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, Unique("keys" + std::to_string(i))));
    keyboards.back()->openVirtualPort("out");  // registered on the server when this returns
  }
  const std::vector<std::string> ports = WaitForOutputPorts(10);
  ASSERT_EQ(ports.size(), 10u);

  MidiInputs inputs;
  const MidiOpenResult result = openMidiInputs(inputs, midi, notifications.Function(), JackOptions());
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(midi.deviceNames, std::vector<std::string>(ports.begin(), ports.begin() + 8));
  EXPECT_EQ(inputs.deviceCount(), 8);

  // A connection carries messages from the server's next cycle on: each opened keyboard sends
  // note offs (which nothing plays) until one arrives, carrying the index of its device.
  std::vector<int> deviceOf(10, -1);
  for (int d = 0; d < 8; ++d)
    deviceOf[size_t(std::find(ports.begin(), ports.end(), midi.deviceNames[size_t(d)]) - ports.begin())] = d;
  std::vector<bool> heard(8, false);
  const auto deadline = Clock::now() + 10s;
  while (std::count(heard.begin(), heard.end(), true) < 8 && Clock::now() < deadline) {
    for (int k = 0; k < 10; ++k) {
      std::vector<unsigned char> noteOff{0x80, 60, 0};
      if (deviceOf[size_t(k)] >= 0 && !heard[size_t(deviceOf[size_t(k)])])
        keyboards[size_t(k)]->sendMessage(&noteOff);
    }
    std::this_thread::sleep_for(50ms);
    MidiEvent event;
    while (popEvent(*midi.queue, event)) {
      ASSERT_TRUE(event.device >= 0 && event.device < 8) << event.device;
      EXPECT_EQ(event.message, PackMidiMessage(0x80, 60, 0));
      heard[size_t(event.device)] = true;
    }
  }
  ASSERT_EQ(std::count(heard.begin(), heard.end(), true), 8);
  std::this_thread::sleep_for(100ms);  // a keyboard may have sent one more before it was heard
  for (MidiEvent event; popEvent(*midi.queue, event);) EXPECT_EQ(event.Status(), 0x80);

  const int selected = int(std::find(deviceOf.begin(), deviceOf.end(), 5) - deviceOf.begin());
  midi.selectedMidiDevice = 5;
  midi.setups[2] = {.active = 1, .programChange = 1};
  SetReservedChannels(midi, 2, 2);
  restartMidiAudio(midi, engine, sound);

  // Every keyboard sends a program change and a note on MIDI channel 2. The two unopened ones
  // reach nobody; the other seven devices' events are read and dropped.
  for (int k = 0; k < 10; ++k) {
    std::vector<unsigned char> program{0xC2, static_cast<unsigned char>(k == selected ? 2 : 1)};
    std::vector<unsigned char> note{0x92, static_cast<unsigned char>(40 + k), 90};
    keyboards[size_t(k)]->sendMessage(&program);
    keyboards[size_t(k)]->sendMessage(&note);
  }
  // Two messages from each of the eight opened keyboards.
  ASSERT_TRUE(WaitForQueued(midi, 16)) << "queued: " << midi.queue->count.load();

  const MidiModuleUpdate update = handleMidiModuleEvents(midi, engine);
  EXPECT_TRUE(update.refreshDisplay);
  EXPECT_EQ(midi.setups[2].instrumentIndex, 2);
  EXPECT_EQ(Sounding(), std::vector<int>{1});
  EXPECT_EQ(engine.channels[1].note, 40 + selected);
  EXPECT_EQ(engine.channels[1].instrument, 2);
}

// Other programs reach Sonimox through its own input port; in an editor its notes play the
// current Instrument.
TEST_F(JackMidi, OurOwnPortTakesNotesFromOtherPrograms) {
  MidiInputs inputs;
  const MidiOpenResult result = openMidiInputs(inputs, midi, notifications.Function(), JackOptions());
  ASSERT_TRUE(result.ok) << result.message;
  ASSERT_EQ(midi.deviceNames, std::vector<std::string>{kVirtualMidiPortName});

  RtMidiOut sender(RtMidi::UNIX_JACK, Unique("sender"));
  int target = -1;
  for (unsigned i = 0; i < sender.getPortCount(); ++i) {
    const std::string name = sender.getPortName(i);
    if (name.size() > 16 && name.ends_with(std::string(":") + kVirtualMidiPortName)) target = int(i);
  }
  ASSERT_GE(target, 0) << "no port named " << kVirtualMidiPortName;
  sender.openPort(unsigned(target), "to-sonimox");
  // The connection carries messages from the server's next cycle on: send note offs until one
  // arrives.
  MidiEvent event;
  const auto deadline = Clock::now() + 10s;
  bool connected = false;
  while (!connected && Clock::now() < deadline) {
    std::vector<unsigned char> noteOff{0x8A, 50, 0};
    sender.sendMessage(&noteOff);
    std::this_thread::sleep_for(50ms);
    while (popEvent(*midi.queue, event)) connected = event.device == 0;
  }
  ASSERT_TRUE(connected);

  song.currentInstrument = 2;
  engine.channelsInUse = 4;
  for (unsigned char note : {50, 51, 52}) {
    std::vector<unsigned char> message{0x9A, note, 64};
    sender.sendMessage(&message);
  }
  ASSERT_TRUE(WaitForQueued(midi, 3));
  std::vector<int> played;
  handleEditorMidiEvents(midi, engine, true, [&](int note) { played.push_back(note); });
  EXPECT_EQ(played, (std::vector<int>{50, 51, 52}));
  EXPECT_EQ(Sounding(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(engine.channels[3].note, 52);
  EXPECT_EQ(engine.channels[3].instrument, 2);
}

// Sends note offs from `keyboard` until one arrives (a new connection carries messages from the
// server's next cycle on); returns the devices it arrived from, in order.
std::set<int> DevicesHearing(RtMidiOut& keyboard, MidiState& midi) {
  std::set<int> devices;
  const auto deadline = Clock::now() + 10s;
  while (devices.empty() && Clock::now() < deadline) {
    std::vector<unsigned char> noteOff{0x80, 60, 0};
    keyboard.sendMessage(&noteOff);
    std::this_thread::sleep_for(50ms);
    if (midi.queue->count.load() > 0) std::this_thread::sleep_for(100ms);  // the other ways in, if any
    for (MidiEvent event; popEvent(*midi.queue, event);) devices.insert(event.device);
  }
  return devices;
}

// A keyboard plugged in after start-up appears when the list is read again; the ports that were
// open stay open with their connections, and each device's events carry its new position.
TEST_F(JackMidi, ReadingTheListAgainOpensNewPortsAndKeepsTheOthers) {
  auto first = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, Unique("first"));
  first->openVirtualPort("out");
  ASSERT_EQ(WaitForOutputPorts(1).size(), 1u);
  MidiInputs inputs;
  ASSERT_TRUE(openMidiInputs(inputs, midi, notifications.Function(), JackOptions()).ok);
  const std::string firstName = Unique("first") + ":out";
  ASSERT_EQ(midi.deviceNames, (std::vector<std::string>{firstName, kVirtualMidiPortName}));

  // Another program connected to our own port.
  RtMidiOut sender(RtMidi::UNIX_JACK, Unique("sender"));
  for (unsigned i = 0; i < sender.getPortCount(); ++i)
    if (sender.getPortName(i).ends_with(std::string(":") + kVirtualMidiPortName))
      sender.openPort(i, "to-sonimox");
  ASSERT_TRUE(sender.isPortOpen());
  EXPECT_EQ(DevicesHearing(sender, midi), std::set<int>{1});

  RtMidiOut second(RtMidi::UNIX_JACK, Unique("second"));
  second.openVirtualPort("out");
  // The sender's own port is an output too: three ports now, in the server's order.
  std::vector<std::string> ports = WaitForOutputPorts(3);
  ASSERT_EQ(ports.size(), 3u);
  const MidiOpenResult again = RefreshMidiInputs(inputs, midi);
  ASSERT_TRUE(again.ok) << again.message;
  ports.push_back(kVirtualMidiPortName);
  ASSERT_EQ(midi.deviceNames, ports);
  EXPECT_EQ(inputs.deviceCount(), 4);
  auto position = [&](const std::string& name) {
    return int(std::find(midi.deviceNames.begin(), midi.deviceNames.end(), name) - midi.deviceNames.begin());
  };
  const std::string secondName = Unique("second") + ":out";
  const std::string senderName = Unique("sender") + ":to-sonimox";
  EXPECT_EQ(DevicesHearing(second, midi), std::set<int>{position(secondName)});
  EXPECT_EQ(DevicesHearing(*first, midi), std::set<int>{position(firstName)});
  // The connection to our own port held; the sender's port is now listed and opened as well.
  EXPECT_EQ(DevicesHearing(sender, midi), (std::set<int>{position(senderName), 3}));

  first.reset();  // unplugged
  const auto deadline = Clock::now() + 10s;
  while (WaitForOutputPorts(0).size() != 2 && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(RefreshMidiInputs(inputs, midi).ok);
  EXPECT_EQ(inputs.deviceCount(), 3);
  EXPECT_EQ(position(firstName), 3);  // gone
  EXPECT_EQ(midi.deviceNames.back(), kVirtualMidiPortName);
  EXPECT_EQ(DevicesHearing(second, midi), std::set<int>{position(secondName)});
  EXPECT_EQ(DevicesHearing(sender, midi), (std::set<int>{position(senderName), 2}));
}

// Without a MIDI system that answers, the program runs without MIDI and shows nothing.
TEST(MidiInputs, NoMidiSystemMeansNoInputsAndNoMessage) {
  setenv("JACK_DEFAULT_SERVER", ("sonimox-absent-" + std::to_string(getpid())).c_str(), 1);
  MidiState midi;
  MidiInputs inputs;
  MidiInputOptions options;
  options.system = MidiSystem::Jack;
  const MidiOpenResult result = openMidiInputs(
      inputs, midi, [] {}, options);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "");
  EXPECT_FALSE(midi.queue);
  EXPECT_TRUE(midi.deviceNames.empty());
  EXPECT_EQ(inputs.deviceCount(), 0);
  // Reading the list again tries once more, and still finds nothing.
  EXPECT_FALSE(RefreshMidiInputs(inputs, midi).ok);
  EXPECT_FALSE(midi.queue);
}

}  // namespace
}  // namespace sonimox
