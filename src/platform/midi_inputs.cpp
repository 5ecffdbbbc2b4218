// MIDI input ports through RtMidi: enumeration, opening, the driver-thread callback.
#include "platform/midi_inputs.h"

#include <RtMidi.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>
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
  // The device's position in the list; it moves when the list is read again.
  std::atomic<int> index{0};
  MidiEventQueue* queue = nullptr;
  // Taken by the callbacks around each push: every device's client has a thread of its own, and
  // the queue takes one producer at a time. Only the drivers' threads take it, for one copy each;
  // the user interface never waits for it.
  std::atomic_flag* producing = nullptr;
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
  event.device = record.index.load(std::memory_order_relaxed);
  event.timestamp = uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - record.startTime).count());
  event.message = PackMidiMessage((*message)[0], message->size() > 1 ? (*message)[1] : 0,
                                  message->size() > 2 ? (*message)[2] : 0);
  while (record.producing->test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  pushEvent(*record.queue, event);  // a full queue drops the event and sets its overflow flag
  record.producing->clear(std::memory_order_release);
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

// One opened input: the listed name, its record and its client.
struct OpenedInput {
  std::string name;  // the port's name as listed; kVirtualMidiPortName for our own port
  std::unique_ptr<DeviceRecord> record;
  std::unique_ptr<Port> port;  // declared after the record: closed before the record goes
};

struct MidiInputs::Impl {
  std::shared_ptr<MidiEventQueue> queue;
  std::atomic_flag producing;  // clear: no callback is pushing
  std::function<void()> notify;
  RtMidi::Api api = RtMidi::UNSPECIFIED;
  MidiInputOptions options;
  // The client that lists the ports, kept for reading the list again: JACK copes badly with a
  // client closing while the next one opens.
  std::unique_ptr<Port> lister;
  std::vector<OpenedInput> inputs;  // in device order; declared last: closed first
};

MidiInputs::MidiInputs() = default;
MidiInputs::~MidiInputs() = default;

int MidiInputs::deviceCount() const {
  return impl_ ? int(impl_->inputs.size()) : 0;
}

void MidiInputs::Close() {
  impl_.reset();
}

namespace {

// The names of the system's input ports as the lister sees them now, at most 8. False with the
// system's text when it refused.
bool ListPorts(Port& lister, std::vector<std::string>& names, std::string& error) {
  names.clear();
  lister.sink.Clear();
  try {
    const unsigned count = std::min<unsigned>(lister.in->getPortCount(), kMaxMidiDevices);
    for (unsigned i = 0; i < count; ++i) names.push_back(lister.in->getPortName(i));
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return !lister.sink.Take(error);
}

// Opens one input at position `index` of the device list: the system port called `name` (found by
// name in the new client's own list; `listed` is its position in the lister's list, used when the
// name is not found), or our own port when `name` is kVirtualMidiPortName and `own` is set.
// Returns false with the system's text.
bool OpenInput(MidiInputs::Impl& impl, const std::string& name, int listed, bool own, int index,
               OpenedInput& out, std::string& error) {
  std::unique_ptr<DeviceRecord> record(new (std::nothrow) DeviceRecord);
  std::unique_ptr<Port> port(new (std::nothrow) Port);
  if (!record || !port) {
    error = kOutOfMemoryMidiMessage;
    return false;
  }
  record->index.store(index, std::memory_order_relaxed);
  record->queue = impl.queue.get();
  record->producing = &impl.producing;
  record->notify = &impl.notify;
  if (!MakeClient(*port, impl.api, impl.options.clientName, error)) return false;
  try {
    port->in->setCallback(&OnMidiMessage, record.get());
    if (own) {
      port->in->openVirtualPort(kVirtualMidiPortName);
    } else {
      unsigned number = unsigned(listed);
      for (unsigned i = 0, count = port->in->getPortCount(); i < count; ++i)
        if (port->in->getPortName(i) == name) number = i;
      port->in->openPort(number, "input " + std::to_string(index + 1));
    }
  } catch (const RtMidiError& e) {
    error = e.getMessage();
    return false;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (port->sink.Take(error)) return false;
  out.name = name;
  out.record = std::move(record);
  out.port = std::move(port);
  return true;
}

void StartInput(OpenedInput& input) {
  input.record->startTime = Clock::now();
  input.record->started.store(true, std::memory_order_release);
}

std::vector<std::string> NamesOf(const std::vector<OpenedInput>& inputs) {
  std::vector<std::string> names;
  for (const OpenedInput& input : inputs) names.push_back(input.name);
  return names;
}

}  // namespace

MidiOpenResult openMidiInputs(MidiInputs& inputs, MidiState& state, std::function<void()> notify,
                              const MidiInputOptions& options) {
  inputs.Close();
  inputs.notify_ = notify;
  inputs.options_ = options;
  inputs.opened_ = true;
  state.queue.reset();
  state.deviceNames.clear();

  Lister lister = ChooseSystem(options);
  if (!lister.port) return {};  // no MIDI system: run without MIDI, no message

  // Device names (the capabilities), at most 8.
  std::vector<std::string> names;
  std::string error;
  if (!ListPorts(*lister.port, names, error)) return {false, Limited(error)};

  auto impl = std::unique_ptr<MidiInputs::Impl>(new (std::nothrow) MidiInputs::Impl);
  if (!impl) return {false, kOutOfMemoryMidiMessage};
  try {
    impl->queue = std::make_shared<MidiEventQueue>();
  } catch (const std::bad_alloc&) {
    return {false, kOutOfMemoryMidiMessage};
  }
  impl->notify = std::move(notify);
  impl->api = lister.api;
  impl->options = options;
  impl->lister = std::move(lister.port);

  for (size_t i = 0; i < names.size(); ++i) {
    OpenedInput input;
    if (!OpenInput(*impl, names[i], int(i), false, int(i), input, error))
      return {false, Limited(error)};  // closes the ports opened so far
    impl->inputs.push_back(std::move(input));
  }
  if (options.virtualPort && impl->inputs.size() < size_t(kMaxMidiDevices)) {
    OpenedInput own;  // where the system has no such port: skip it
    if (OpenInput(*impl, kVirtualMidiPortName, -1, true, int(impl->inputs.size()), own, error))
      impl->inputs.push_back(std::move(own));
  }
  if (impl->inputs.empty()) return {};  // no input at all: run without MIDI, no message

  for (OpenedInput& input : impl->inputs) StartInput(input);
  state.queue = impl->queue;
  state.deviceNames = NamesOf(impl->inputs);
  inputs.impl_ = std::move(impl);
  return {true, {}};
}

MidiOpenResult RefreshMidiInputs(MidiInputs& inputs, MidiState& state) {
  if (!inputs.impl_) {
    if (!inputs.opened_) return {};
    return openMidiInputs(inputs, state, inputs.notify_, inputs.options_);
  }
  MidiInputs::Impl& impl = *inputs.impl_;
  std::vector<std::string> names;
  std::string error;
  if (!ListPorts(*impl.lister, names, error)) return {false, Limited(error)};  // the list stays as it was

  MidiOpenResult result{true, {}};
  std::vector<OpenedInput> next;
  auto take = [&](const std::string& name, int listed, bool own) {
    const int index = int(next.size());
    for (OpenedInput& input : impl.inputs)
      if (input.port && input.name == name) {
        input.record->index.store(index, std::memory_order_relaxed);
        next.push_back(std::move(input));
        return;
      }
    OpenedInput input;
    if (OpenInput(impl, name, listed, own, index, input, error)) {
      StartInput(input);
      next.push_back(std::move(input));
    } else if (!own && result.message.empty()) {
      result = {false, Limited(error)};  // the other ports are listed all the same
    }
  };
  for (size_t i = 0; i < names.size(); ++i) take(names[i], int(i), false);
  if (impl.options.virtualPort && next.size() < size_t(kMaxMidiDevices)) take(kVirtualMidiPortName, -1, true);
  impl.inputs.clear();  // closes the ports that are gone
  impl.inputs = std::move(next);
  state.deviceNames = NamesOf(impl.inputs);
  return result;
}

RtMidiInputSource::RtMidiInputSource(MidiInputOptions options)
    : options_(std::move(options)), inputs_(std::make_unique<MidiInputs>()) {}
RtMidiInputSource::~RtMidiInputSource() = default;

namespace {

UserMessage MidiError(const MidiOpenResult& result) {
  if (result.ok || result.message.empty()) return {};
  return {kMidiCaption, result.message, MessageIcon::warning};
}

}  // namespace

UserMessage RtMidiInputSource::Open(MidiState& state, std::function<void()> notify) {
  return MidiError(openMidiInputs(*inputs_, state, std::move(notify), options_));
}

UserMessage RtMidiInputSource::Refresh(MidiState& state) { return MidiError(RefreshMidiInputs(*inputs_, state)); }

int RtMidiInputSource::deviceCount() const { return inputs_->deviceCount(); }

}  // namespace sonimox
