// The JACK output against a real JACK server (dummy backend): MIDI notes from another client
// sound at their frame, plus the converter's known lag, in the output another client records; the
// output survives the server going away and connects to it again when it is back.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_system.h"
#include "live/module_event_handler.h"
#include "platform/jack_server.h"
#include "platform/jack_sound_output.h"

namespace sonimox {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Unique(const std::string& base) {
  return base + "-" + std::to_string(getpid());
}

template <typename F>
bool WaitFor(F&& done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Another program on the server: a client whose process callback the test writes.
class JackPeer {
 public:
  std::function<void(jack_nframes_t frames)> process;
  jack_client_t* client = nullptr;

  bool Open(const std::string& name) {
    client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    return client != nullptr;
  }
  jack_port_t* Port(const char* name, const char* type, unsigned long flags) {
    return jack_port_register(client, name, type, flags, 0);
  }
  bool Activate() {
    jack_set_process_callback(
        client,
        [](jack_nframes_t frames, void* self) {
          static_cast<JackPeer*>(self)->process(frames);
          return 0;
        },
        this);
    return jack_activate(client) == 0;
  }
  ~JackPeer() {
    if (client != nullptr) jack_client_close(client);
  }
};

// A module whose Instrument holds a constant level: a note's sound begins with a step, and
// control change 123 ends it with one.
struct StepModule {
  Song song;
  PlaybackEngine engine{song};
  MidiState midi;
  ModuleEventHandler handler{midi};

  StepModule() {
    NewSong(engine);
    Instrument& instr = song.Instr(0);
    instr.waves[size_t(instr.waveform)].fill(20000);
    instr.resetWave.fill(1);
    midi.setups[0] = {.active = 1, .reservedChannels = 1};
  }
};

struct JackOutput : ::testing::Test {
  testing::JackServer server;
  std::string skipReason;

  void StartServer(int rate, int period) {
    if (!server.Start(skipReason, rate, period)) GTEST_SKIP() << skipReason;
  }
};

TEST_F(JackOutput, MidiNotesSoundAtTheirFramePlusTheConvertersLag) {
  StartServer(48000, 128);
  StepModule module;
  JackOutputOptions options;
  options.clientName = Unique("sonimox");
  options.events = &module.handler;
  JackSoundOutput output(module.engine, options);
  ASSERT_EQ(EnterMidiModule(module.midi, module.engine, output), 0) << output.StartMessage(2).text;
  ASSERT_TRUE(output.Running());
  EXPECT_EQ(output.SampleRate(), 48000);
  EXPECT_EQ(output.PeriodFrames(), 128);
  {
    EngineLock hold(module.engine.lock);  // no tick, and so no tick's crossfade, during the test
    module.engine.samplesPerTick = module.engine.frameCountdown = 65535;
  }
  const std::string name = output.ClientName();
  const int latency = output.NoteLatencyFrames();
  EXPECT_GT(latency, 0);

  // The sender plays a note and silences it (control change 123), five times, at frames that fall
  // anywhere in a period; the recorder keeps out_left by frame.
  constexpr int kEvents = 10;
  constexpr jack_nframes_t kRecord = 96000;
  std::vector<jack_nframes_t> eventFrames(kEvents);
  std::atomic<int> sent{0};
  std::atomic<bool> recorderStarted{false};
  jack_nframes_t recordFrom = 0;
  std::vector<float> recorded(kRecord, 0.0f);
  std::vector<char> have(kRecord, 0);
  std::atomic<jack_nframes_t> recordedUpTo{0};

  JackPeer sender, recorder;
  ASSERT_TRUE(sender.Open(Unique("sender")));
  ASSERT_TRUE(recorder.Open(Unique("recorder")));
  jack_port_t* midiOut = sender.Port("out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  jack_port_t* audioIn = recorder.Port("in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
  bool scheduled = false;
  sender.process = [&](jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(midiOut, frames);
    jack_midi_clear_buffer(buffer);
    const jack_nframes_t start = jack_last_frame_time(sender.client);
    if (!scheduled) {
      for (int k = 0; k < kEvents; ++k)
        eventFrames[size_t(k)] = start + 9600 + jack_nframes_t(k * 4801 + k * 53 % 128);
      scheduled = true;
    }
    for (int k = sent; k < kEvents && eventFrames[size_t(k)] < start + frames; k = ++sent) {
      const jack_midi_data_t note[3] = {0x90, 60, 100};
      const jack_midi_data_t silence[3] = {0xB0, 123, 0};
      jack_midi_event_write(buffer, eventFrames[size_t(k)] - start, k % 2 ? silence : note, 3);
    }
  };
  recorder.process = [&](jack_nframes_t frames) {
    const auto* in = static_cast<const float*>(jack_port_get_buffer(audioIn, frames));
    const jack_nframes_t start = jack_last_frame_time(recorder.client);
    if (!recorderStarted) {
      recordFrom = start;
      recorderStarted = true;
    }
    for (jack_nframes_t i = 0; i < frames; ++i) {
      const jack_nframes_t at = start + i - recordFrom;
      if (at >= kRecord) continue;
      recorded[at] = in[i];
      have[at] = 1;
    }
    recordedUpTo = start + frames - recordFrom;
  };
  ASSERT_TRUE(recorder.Activate());
  ASSERT_TRUE(sender.Activate());
  ASSERT_EQ(jack_connect(sender.client, jack_port_name(midiOut), (name + ":" + kJackMidiPort).c_str()), 0);
  ASSERT_EQ(jack_connect(recorder.client, (name + ":" + kJackLeftPort).c_str(), jack_port_name(audioIn)), 0);

  ASSERT_TRUE(WaitFor([&] { return sent == kEvents; }));
  const jack_nframes_t last = eventFrames.back();
  ASSERT_TRUE(WaitFor([&] { return recordedUpTo > last - recordFrom + 2000; }));

  float level = 0;
  for (float s : recorded) level = std::max(level, s);
  ASSERT_GT(level, 0.1f);
  int measured = 0;
  for (int k = 0; k < kEvents; ++k) {
    const int64_t from = int64_t(eventFrames[size_t(k)]) - int64_t(recordFrom);
    ASSERT_GE(from, 0);
    bool complete = true;  // a period lost to an overloaded machine leaves nothing to measure
    for (int64_t i = from - 200; i < from + 400; ++i) complete = complete && have[size_t(i)];
    if (!complete) continue;
    const bool rising = k % 2 == 0;
    int delay = -1;
    for (int64_t i = from; i < from + 400 && delay < 0; ++i)
      if ((recorded[size_t(i)] >= level / 2) == rising) delay = int(i - from);
    // Before its event the output holds the level the previous event left.
    EXPECT_EQ(recorded[size_t(from - 1)] >= level / 2, !rising) << k;
    // The converted step reaches half height within an engine frame of the converter's lag.
    EXPECT_GE(delay, latency - 1) << k;
    EXPECT_LE(delay, latency + 2) << k;
    ++measured;
  }
  EXPECT_GE(measured, kEvents / 2);

  // Stopped, the output is silent and keeps its connections.
  output.Stop();
  EXPECT_FALSE(output.Running());
  const jack_nframes_t stoppedAt = recordedUpTo;
  ASSERT_TRUE(WaitFor([&] { return recordedUpTo > stoppedAt + 4800; }));
  EXPECT_EQ(recorded[recordedUpTo - 1], 0.0f);
  EXPECT_EQ(jack_port_connected(audioIn), 1);
}

TEST_F(JackOutput, SurvivesTheServerGoingAwayAndConnectsAgainWhenItIsBack) {
  StartServer(44100, 1024);
  StepModule module;
  std::atomic<int> gone{0};
  JackOutputOptions options;
  options.clientName = Unique("sonimox");
  options.events = &module.handler;
  options.onServerGone = [&] { ++gone; };
  JackSoundOutput output(module.engine, options);
  ASSERT_EQ(EnterMidiModule(module.midi, module.engine, output), 0) << output.StartMessage(2).text;
  EXPECT_EQ(output.NoteLatencyFrames(), 0);
  ASSERT_TRUE(WaitFor([&] { return output.Figures().blocks > 5; }));

  server.Stop();
  ASSERT_TRUE(WaitFor([&] { return gone == 1; }));
  EXPECT_FALSE(output.Running());
  EXPECT_FALSE(output.Connected());
  {
    EngineLock hold(module.engine.lock);
    EXPECT_EQ(output.Start(), kAudioSystemFailed);
  }
  EXPECT_NE(output.StartMessage(kAudioSystemFailed).text.find("no JACK server is running"), std::string::npos)
      << output.StartMessage(kAudioSystemFailed).text;

  std::string why;
  ASSERT_TRUE(server.Start(why, 48000, 256)) << why;
  {
    EngineLock hold(module.engine.lock);
    ASSERT_EQ(output.Start(), kAudioOk) << output.StartMessage(kAudioSystemFailed).text;
  }
  EXPECT_TRUE(output.Running());
  EXPECT_EQ(output.SampleRate(), 48000);  // the new server's rate, with the converter
  EXPECT_GT(output.NoteLatencyFrames(), 0);
  const uint64_t blocks = output.Figures().blocks;
  EXPECT_TRUE(WaitFor([&] { return output.Figures().blocks > blocks + 5; }));
  EXPECT_EQ(gone, 1);
}

}  // namespace
}  // namespace sonimox
