// The JACK client: ports, process callback, the server going away and coming back.
#include "platform/jack_sound_output.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <csignal>

#include "engine/audio_system.h"

namespace sonimox {

// The mixer is created before renderer_ is built from *mixer_; this works because mixer_ is
// declared before renderer_ in the class.
JackSoundOutput::JackSoundOutput(PlaybackEngine& engine, JackOutputOptions options)
    : engine_(engine),
      options_(std::move(options)),
      mixer_(std::make_unique<MixerState>()),
      renderer_(engine, *mixer_, options_.events) {
  renderer_.SetLockWaitShare(options_.lockWaitShare);
}

JackSoundOutput::~JackSoundOutput() {
  Close();
}

bool JackSoundOutput::Open() {
  // JACK 1's client library writes to the server's socket: once the server is gone that raises
  // SIGPIPE, which would end the program. A failed write is enough (JACK 2 needs none of this).
  std::signal(SIGPIPE, SIG_IGN);
  // JackNoStartServer makes a missing server show up as a failed open rather than a started
  // server, and status carries the reason that reason_ is chosen from.
  jack_status_t status{};
  client_ = jack_client_open(options_.clientName.c_str(), JackNoStartServer, &status);
  if (client_ == nullptr) {
    reason_ =
        (status & JackServerFailed) ? "no JACK server is running" : "the JACK server refused the client";
    return false;
  }
  // The flag is reset on every successful open, so Connected treats the new client as live.
  serverGone_ = false;
  rate_ = int(jack_get_sample_rate(client_));
  left_ = jack_port_register(client_, kJackLeftPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  right_ = jack_port_register(client_, kJackRightPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  midi_ = jack_port_register(client_, kJackMidiPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  std::string why;
  if (left_ == nullptr || right_ == nullptr || midi_ == nullptr) {
    reason_ = "the JACK ports could not be made";
  } else if (!renderer_.Prepare(rate_, why)) {  // before the callback can run
    reason_ = why;
  } else {
    // The lambdas capture nothing, so they convert to the plain function pointers JACK takes;
    // `this` comes back as their last argument.
    jack_set_process_callback(
        client_,
        [](jack_nframes_t frames, void* self) {
          static_cast<JackSoundOutput*>(self)->Process(frames);
          return 0;
        },
        this);
    jack_set_xrun_callback(
        client_,
        [](void* self) {
          static_cast<JackSoundOutput*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
          return 0;
        },
        this);
    jack_on_info_shutdown(
        client_,
        [](jack_status_t, const char*, void* self) { static_cast<JackSoundOutput*>(self)->ServerWentAway(); },
        this);
    // Any failure after the client opened falls through to the close below, so client_ is null
    // again and the next Start tries a fresh Open.
    if (jack_activate(client_) == 0) return true;
    reason_ = "the JACK client could not be activated";
  }
  jack_client_close(client_);
  client_ = nullptr;
  return false;
}

void JackSoundOutput::Close() {
  // Cleared even with no client, so Running is false after any Close.
  rendering_ = false;
  if (client_ == nullptr) return;
  // A client whose server went away is closed all the same, to free what the library holds.
  if (!serverGone_) jack_deactivate(client_);
  jack_client_close(client_);
  client_ = nullptr;
  left_ = right_ = midi_ = nullptr;
}

int JackSoundOutput::Start() {
  EngineLock hold(engine_.lock);
  rendering_ = false;
  // rendering_ is already false here; a client whose server went away is dropped and a new one
  // opened, which reaches whatever server runs now.
  if (client_ != nullptr && serverGone_) Close();
  // A failed Open leaves its text in reason_, which StartMessage passes on.
  if (client_ == nullptr && !Open()) return kAudioSystemFailed;
  // rendering_ turns true only after StartMixer, so the callback never renders a mixer that has
  // not been started.
  StartMixer(engine_, *mixer_);
  rendering_ = true;
  return kAudioOk;
}

void JackSoundOutput::Stop() {
  EngineLock hold(engine_.lock);
  rendering_ = false;
}

void JackSoundOutput::Clear() {
  EngineLock hold(engine_.lock);
  ClearEchoLines(*mixer_);
}

UserMessage JackSoundOutput::StartMessage(int code) const {
  return {kSoundCaption, AudioStartMessage(code, reason_), MessageIcon::warning};
}

bool JackSoundOutput::Running() const {
  return rendering_ && Connected();
}

bool JackSoundOutput::Connected() const {
  return client_ != nullptr && !serverGone_;
}

std::string JackSoundOutput::ClientName() const {
  return Connected() ? std::string(jack_get_client_name(client_)) : std::string();
}

int JackSoundOutput::PeriodFrames() const {
  return Connected() ? int(jack_get_buffer_size(client_)) : 0;
}

std::array<int, 16> JackSoundOutput::CpuHistory() const {
  std::array<int, 16> history{};
  // jack_cpu_load gives one current figure, so all 16 slots hold it: a load of 37.6 gives sixteen
  // 37s.
  if (Connected()) history.fill(int(jack_cpu_load(client_)));  // the server's own measure of its periods
  return history;
}

bool JackSoundOutput::ConnectPlayback() {
  if (!Connected()) return false;
  const char** ports =
      jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  if (ports == nullptr) return false;
  // The && short-circuits, so ports[1] is read only when ports[0] is not the list's null
  // terminator.
  bool ok = ports[0] != nullptr && ports[1] != nullptr;
  if (ok) {
    // The right channel is tried only when the left connected; ok is true only if both did.
    ok = jack_connect(client_, jack_port_name(left_), ports[0]) == 0 &&
         jack_connect(client_, jack_port_name(right_), ports[1]) == 0;
  }
  jack_free(ports);
  return ok;
}

void JackSoundOutput::ServerWentAway() {
  rendering_ = false;
  // Runs on a JACK thread: it only sets the flags and calls the hook, and the client stays open
  // until Start or Close drops it.
  serverGone_ = true;
  if (options_.onServerGone) options_.onServerGone();
}

void JackSoundOutput::Process(uint32_t frames) {
  auto* left = static_cast<float*>(jack_port_get_buffer(left_, frames));
  auto* right = static_cast<float*>(jack_port_get_buffer(right_, frames));
  void* midi = jack_port_get_buffer(midi_, frames);
  int count = 0;
  const uint32_t available = jack_midi_get_event_count(midi);
  for (uint32_t i = 0; i < available; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, midi, i) != 0) continue;
    // Channel messages only: system exclusive, common and real-time messages play nothing.
    if (event.size < 1 || event.size > 3 || event.buffer[0] < 0x80 || event.buffer[0] >= 0xF0) continue;
    if (count == kMaxPeriodEvents) {
      droppedEvents_.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    const int data1 = event.size > 1 ? event.buffer[1] : 0;
    const int data2 = event.size > 2 ? event.buffer[2] : 0;
    // Status, data1 and data2 are packed low byte first: note-on 0x90, key 60, velocity 100 gives
    // 0x643C90.
    events_[size_t(count++)] = {event.time,
                                uint32_t(event.buffer[0]) | uint32_t(data1) << 8 | uint32_t(data2) << 16};
  }
  // The period's events were read above in any case; while not rendering, they are dropped and
  // both outputs are filled with silence.
  if (!rendering_.load(std::memory_order_acquire)) {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    return;
  }
  renderer_.Render(int(frames), events_.data(), count, left, right);
}

}  // namespace sonimox
