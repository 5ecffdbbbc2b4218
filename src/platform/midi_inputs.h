// The machine's MIDI input ports, opened through RtMidi (ALSA sequencer or JACK). Their callback
// only queues each short message and calls the notification function; the screens read the queue.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "midi/midi_input_source.h"
#include "midi/midi_module.h"

namespace sonimox {

inline constexpr const char* kOutOfMemoryMidiMessage = "out of memory error!";
inline constexpr const char* kVirtualMidiPortName = "Sonimox MIDI In";
inline constexpr size_t kMaxMidiErrorText = 500;

enum class MidiSystem {
  Automatic,  // the first system that works and has ports; else the first that works
  Alsa,
  Jack,
};

struct MidiInputOptions {
  MidiSystem system = MidiSystem::Automatic;
  std::string clientName = "Sonimox";
  // Also open an input port of our own that other programs can connect to. It is listed after the
  // machine's ports and only when fewer than 8 of them were found.
  bool virtualPort = true;
};

struct MidiOpenResult {
  bool ok = false;
  // The system's text for a failure, for a warning box captioned kMidiCaption; empty when
  // there is nothing to show (success, or no MIDI input at all).
  std::string message;
};

// The opened inputs. They run until the object is destroyed, which stops and closes them.
class MidiInputs {
 public:
  MidiInputs();
  ~MidiInputs();
  MidiInputs(const MidiInputs&) = delete;
  MidiInputs& operator=(const MidiInputs&) = delete;

  int deviceCount() const;
  void Close();

  struct Impl;

 private:
  friend MidiOpenResult openMidiInputs(MidiInputs&, MidiState&, std::function<void()>,
                                       const MidiInputOptions&);
  friend MidiOpenResult RefreshMidiInputs(MidiInputs&, MidiState&);
  std::unique_ptr<Impl> impl_;
  // What the last openMidiInputs was given, for a later attempt when no system answered then.
  bool opened_ = false;
  std::function<void()> notify_;
  MidiInputOptions options_;
};

// Enumerates at most 8 input ports (plus our own port while there is room), opens them and starts
// them. On success `state` gets the queue and the device names (a device's index is its position).
// `notify` is called on the driver's thread after each message was queued; it must be thread-safe
// and quick (the user interface posts itself a queued event). Closes whatever `inputs` had open.
MidiOpenResult openMidiInputs(MidiInputs& inputs, MidiState& state, std::function<void()> notify,
                              const MidiInputOptions& options = {});

// Reads the ports again (a keyboard plugged in since): ports that appeared are opened and started,
// ports that are gone are closed, and ports still there stay open (with their connections) and
// take their new positions; `state.deviceNames` becomes the new list. Events already queued keep
// the positions their devices had, so the caller reads the queue first. When no MIDI system
// answered at the last opening, tries the opening again. A port that cannot be opened is left out
// and its system text returned (caption kMidiCaption); a listing that fails leaves everything
// as it was.
MidiOpenResult RefreshMidiInputs(MidiInputs& inputs, MidiState& state);

// The machine's MIDI inputs as the tracker opens them at start-up and reads them again.
class RtMidiInputSource final : public MidiInputSource {
 public:
  explicit RtMidiInputSource(MidiInputOptions options = {});
  ~RtMidiInputSource() override;  // stops and closes the inputs
  UserMessage Open(MidiState& state, std::function<void()> notify) override;
  UserMessage Refresh(MidiState& state) override;
  int deviceCount() const;

 private:
  MidiInputOptions options_;
  std::unique_ptr<MidiInputs> inputs_;
};

}  // namespace sonimox
