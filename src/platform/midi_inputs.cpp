// MIDI input ports through RtMidi: enumeration, opening, the driver-thread callback.
#include "platform/midi_inputs.h"

#include <RtMidi.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <vector>

namespace sonimox {

namespace {

using Clock = std::chrono::steady_clock;

// What RtMidi reported through its error callback while we asked something of it. Without the
// callback RtMidi would throw from its own threads or print to stderr.
struct ErrorSink {
  std::mutex mutex;
  bool reported = false;
  std::string text;

  void Clear() {
    std::lock_guard<std::mutex> guard(mutex);
    reported = false;
    text.clear();
  }
  bool Take(std::string& out) {
    std::lock_guard<std::mutex> guard(mutex);
    out = text;
    return reported;
  }
};

void OnRtMidiError(RtMidiError::Type, const std::string& text, void* userData) {
  ErrorSink& sink = *static_cast<ErrorSink*>(userData);
  std::lock_guard<std::mutex> guard(sink.mutex);
  if (!sink.reported) sink.text = text;  // the first report names the cause
  sink.reported = true;
}

// The driver callback's instance data: filled before the port opens, read on the driver's thread.
struct DeviceRecord {
  int index = 0;
  MidiEventQueue* queue = nullptr;
  const std::function<void()>* notify = nullptr;
  Clock::time_point startTime{};
  std::atomic<bool> started{false};  // events before the start are not queued
};

// One RtMidi client. The sink is declared first so that it outlives the client's last report.
struct Port {
  ErrorSink sink;
  std::unique_ptr<RtMidiIn> in;
};

void OnMidiMessage(double, std::vector<unsigned char>* message, void* userData) {
  DeviceRecord& record = *static_cast<DeviceRecord*>(userData);
  if (!record.started.load(std::memory_order_acquire)) return;
  // Short messages only: a status byte and up to two data bytes. System exclusive is not taken.
  if (message == nullptr || message->empty() || message->size() > 3 || (*message)[0] < 0x80) return;
  MidiEvent event;
  event.device = record.index;
  event.timestamp = uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - record.startTime).count());
  event.message = PackMidiMessage((*message)[0], message->size() > 1 ? (*message)[1] : 0,
                                  message->size() > 2 ? (*message)[2] : 0);
  pushEvent(*record.queue, event);  // a full queue drops the event and sets its overflow flag
  if (*record.notify) (*record.notify)();
}

std::string Limited(std::string text) {
  if (text.size() > kMaxMidiErrorText) text.resize(kMaxMidiErrorText);
  return text;
}

// Creates a client of `api` with its error callback installed. Returns false with the system's
// text when the system refused.
bool MakeClient(Port& port, RtMidi::Api api, const std::string& clientName, std::string& error) {
  try {
    port.in = std::make_unique<RtMidiIn>(api, clientName);
    port.in->setErrorCallback(&OnRtMidiError, &port.sink);
    return true;
  } catch (const RtMidiError& e) {
    error = e.getMessage();
  } catch (const std::exception& e) {
    error = e.what();
  }
  port.in.reset();
  return false;
}

std::vector<RtMidi::Api> Candidates(MidiSystem system) {
  switch (system) {
    case MidiSystem::Alsa:
      return {RtMidi::LINUX_ALSA};
    case MidiSystem::Jack:
      return {RtMidi::UNIX_JACK};
    case MidiSystem::Automatic:
      break;
  }
  std::vector<RtMidi::Api> compiled, out;
  RtMidi::getCompiledApi(compiled);
  for (RtMidi::Api api : compiled)
    if (api != RtMidi::RTMIDI_DUMMY) out.push_back(api);
  return out;
}

struct Lister {
  std::unique_ptr<Port> port;
  RtMidi::Api api = RtMidi::UNSPECIFIED;
  unsigned portCount = 0;
};

// The MIDI system to use and a client of it for enumerating its ports; none when no system works
// (a system "works" when it answers the port count without complaint: JACK without a running
// server does not).
Lister ChooseSystem(const MidiInputOptions& options) {
  Lister chosen;
  for (RtMidi::Api api : Candidates(options.system)) {
    auto port = std::make_unique<Port>();
    std::string error;
    if (!MakeClient(*port, api, options.clientName, error)) continue;
    unsigned count = 0;
    try {
      count = port->in->getPortCount();
    } catch (const std::exception&) {
      continue;
    }
    if (port->sink.Take(error)) continue;
    if (!chosen.port || (chosen.portCount == 0 && count > 0)) {
      chosen.port = std::move(port);
      chosen.api = api;
      chosen.portCount = count;
    }
    if (chosen.portCount > 0) break;
  }
  return chosen;
}

}  // namespace

struct MidiInputs::Impl {
  std::shared_ptr<MidiEventQueue> queue;
  std::function<void()> notify;
  std::vector<std::unique_ptr<DeviceRecord>> records;
  std::vector<std::unique_ptr<Port>> ports;  // declared last: closed before the records go
};

MidiInputs::MidiInputs() = default;
MidiInputs::~MidiInputs() = default;

int MidiInputs::deviceCount() const {
  return impl_ ? int(impl_->records.size()) : 0;
}

void MidiInputs::Close() {
  impl_.reset();
}

MidiOpenResult openMidiInputs(MidiInputs& inputs, MidiState& state, std::function<void()> notify,
                              const MidiInputOptions& options) {
  inputs.Close();
  state.queue.reset();
  state.deviceNames.clear();

  Lister lister = ChooseSystem(options);
  if (!lister.port) return {};  // no MIDI system: run without MIDI, no message

  // Device names (the capabilities), at most 8.
  const int systemPorts = int(std::min<unsigned>(lister.portCount, kMaxMidiDevices));
  std::vector<std::string> names;
  for (int i = 0; i < systemPorts; ++i) {
    std::string name, error;
    lister.port->sink.Clear();
    try {
      name = lister.port->in->getPortName(unsigned(i));
    } catch (const std::exception& e) {
      return {false, Limited(e.what())};
    }
    if (lister.port->sink.Take(error)) return {false, Limited(error)};
    names.push_back(name);
  }
  // The lister's client stays until the end: JACK copes badly with a client closing while the
  // next one opens.

  auto impl = std::unique_ptr<MidiInputs::Impl>(new (std::nothrow) MidiInputs::Impl);
  if (!impl) return {false, kOutOfMemoryMidiMessage};
  try {
    impl->queue = std::make_shared<MidiEventQueue>();
  } catch (const std::bad_alloc&) {
    return {false, kOutOfMemoryMidiMessage};
  }
  impl->notify = std::move(notify);

  // Opens one port (a system port, or our own one when `systemPort` is -1) with its record.
  auto open = [&](int systemPort, std::string& error) -> bool {
    std::unique_ptr<DeviceRecord> record(new (std::nothrow) DeviceRecord);
    std::unique_ptr<Port> port(new (std::nothrow) Port);
    if (!record || !port) {
      error = kOutOfMemoryMidiMessage;
      return false;
    }
    record->index = int(impl->records.size());
    record->queue = impl->queue.get();
    record->notify = &impl->notify;
    if (!MakeClient(*port, lister.api, options.clientName, error)) return false;
    try {
      port->in->setCallback(&OnMidiMessage, record.get());
      if (systemPort >= 0)
        port->in->openPort(unsigned(systemPort), "input " + std::to_string(systemPort + 1));
      else
        port->in->openVirtualPort(kVirtualMidiPortName);
    } catch (const RtMidiError& e) {
      error = e.getMessage();
      return false;
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    if (port->sink.Take(error)) return false;
    impl->records.push_back(std::move(record));
    impl->ports.push_back(std::move(port));
    return true;
  };

  for (int i = 0; i < systemPorts; ++i) {
    std::string error;
    if (!open(i, error)) return {false, Limited(error)};  // closes the ports opened so far
  }
  if (options.virtualPort && int(names.size()) < kMaxMidiDevices) {
    std::string error;
    if (open(-1, error)) names.push_back(kVirtualMidiPortName);  // where the system has none: skip
  }
  if (impl->records.empty()) return {};  // no input at all: run without MIDI, no message

  for (auto& record : impl->records) {
    record->startTime = Clock::now();
    record->started.store(true, std::memory_order_release);
  }
  state.queue = impl->queue;
  state.deviceNames = std::move(names);
  inputs.impl_ = std::move(impl);
  return {true, {}};
}

}  // namespace sonimox
