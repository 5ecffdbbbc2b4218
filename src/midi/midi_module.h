// The MIDI state of the running program and what the screens do with incoming events: the sound
// module (per-MIDI-channel set-ups, voice reservation, echo mapping, audio restart) and the
// editors' note path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/sound_output.h"
#include "midi/midi_event_queue.h"

namespace sonimox {

inline constexpr int kMidiChannels = 16;
inline constexpr int kMaxMidiDevices = 8;

inline constexpr uint16_t kMinMidiAmplification = 20;  // percent
inline constexpr uint16_t kMaxMidiAmplification = 999;
inline constexpr uint16_t kMinMidiEchoDelay = 2000;  // frames
inline constexpr uint16_t kMaxMidiEchoDelay = 60000;

// Settings of one MIDI channel in the sound module.
struct MidiChannelSetup {
  int16_t active = 0;            // 0 or 1: the channel is processed
  int16_t instrumentIndex = 0;   // 0-based Instrument that plays its notes
  int16_t programChange = 0;     // 0 or 1: program changes select instrumentIndex
  int16_t controlChange = 0;     // 0 or 1: control changes 16..18 act
  int16_t reservedChannels = 0;  // 0..16 playback channels; all 16 MIDI channels add up to <= 16
  int16_t echoLevel = 0;         // 0..255, for the reserved playback channels
  int16_t nextVoice = 0;         // round-robin position within the reservation
  int16_t controlParam = 0;      // pattern command that control changes 17 and 18 run
};

// A key of a MIDI channel; none when midiChannel is -1.
struct ModuleKey {
  int8_t midiChannel = -1;
  int8_t note = 0;
  bool operator==(const ModuleKey&) const = default;
};

// Everything MIDI that lives as long as the program. Owned by the application, handed to the
// functions below; written on the user-interface thread (the driver's thread touches only the
// queue), except where a real-time render applies the sound module's events itself: that render
// holds the engine lock, and so must every writer of the set-ups while it runs. The module's mix settings that the mixer reads (`midiChannelEcho`, `midiEchoDelay`,
// `midiAmplification`) live in the engine's `midiMix`, written under the engine lock by
// buildChannelEcho, SetMidiEchoDelay and SetMidiAmplification.
struct MidiState {
  std::shared_ptr<MidiEventQueue> queue;  // none when no input was opened
  std::vector<std::string> deviceNames;   // at most 8; a device's index is its position
  int32_t selectedMidiDevice = 0;         // events of other devices are dropped when read; -1: none
  // The name of the selected device, so that the choice follows the device when the list is read
  // again (and across runs); empty while no device was ever known by name.
  std::string selectedDeviceName;
  std::array<MidiChannelSetup, kMidiChannels> setups{};
  bool activityLit = false;  // the MIDI module's activity light: false black, true red
  // In the sound module a note off (or a note on with velocity 0) releases the note it names;
  // off, note offs are ignored and a note sounds until its voice plays another note.
  bool noteOffEndsNotes = true;
  // The key each engine channel plays in the sound module, for the note off that ends it.
  std::array<ModuleKey, kChannels> moduleKeys{};
};

// The set-up of a first start, when none was saved: MIDI channel 0 active on Instrument 1 with 4
// playback channels, every other MIDI channel inactive with none, so that a keyboard plays at once.
inline constexpr int kFirstUseVoices = 4;
void FirstUseMidiSetup(MidiState& state);

// MIDI channels whose Instrument the Song lacks (a set-up saved with another song) play
// Instrument 1 instead. Returns those MIDI channels, with the Instrument each named (0-based).
struct MissingInstrument {
  int midiChannel;
  int instrumentIndex;
};
std::vector<MissingInstrument> FallBackToFirstInstrument(MidiState& state, int instrumentCount);

// Selects device `index` of deviceNames (-1 or an index beyond the list: none) and keeps its name.
void SelectMidiDevice(MidiState& state, int index);
// After deviceNames changed (read again, or a name restored from the settings): the selection
// follows selectedDeviceName to its new position, or selects nothing when that device is absent.
// Without a name the index stays, and the device there (if any) gives the name. Returns false
// when a named device is absent.
bool FollowSelectedDevice(MidiState& state);

// Sum of reservedChannels over the 16 MIDI channels.
int reservedTotal(const MidiState& state);

// Sets reservedChannels of one MIDI channel: limited to 0..16, then lowered by whatever would take
// the sum over all MIDI channels above 16. Returns the value stored.
int SetReservedChannels(MidiState& state, int midiChannel, int value);

// Fills the mixer's midiChannelEcho: hands the 16 playback channels to the MIDI channels in
// blocks, in MIDI channel order, each as large as its reservation, and gives each block its MIDI
// channel's echo level. Playback channels beyond the reservations keep their previous level.
// Takes the engine lock.
void buildChannelEcho(const MidiState& state, PlaybackEngine& engine);

// The module's output amplification in percent, limited to 20..999; returns the value stored.
int SetMidiAmplification(PlaybackEngine& engine, int percent);
// The module's echo delay in frames, limited to 2000..60000; returns the value stored.
int SetMidiEchoDelay(PlaybackEngine& engine, int frames);

// After a change of a reservation: under the engine lock stops the audio output, makes the
// reserved total the number of channels in use, resets the channels, starts the output again and
// restarts every MIDI channel's round-robin and control parameter; then rebuilds the echo mapping.
// Returns the start's code (0 = success).
int restartMidiAudio(MidiState& state, PlaybackEngine& engine, SoundOutput& audio);

// Opening the MIDI module screen (the caller already holds the engine lock, as on every screen
// change): the sound output switches to the reserved channels and the module's echo and
// amplification. Returns the start's code.
int EnterMidiModule(MidiState& state, PlaybackEngine& engine, SoundOutput& audio);
// Handing over from the MIDI module to another screen: playback stops, the output returns to the
// current Subsong's channel count and settings. Returns the start's code.
int LeaveMidiModule(PlaybackEngine& engine, SoundOutput& audio);

// What the MIDI module screen has to show after a notification.
struct MidiModuleUpdate {
  bool activityLit = false;     // the activity light's new colour: true red, false black
  bool refreshDisplay = false;  // a program change chose another Instrument
};

// The sound module's answer to one short message of the selected device: note on (a live note
// on the next voice of the MIDI channel's block), note off and note on with velocity 0 (the
// release of that key's voice, while noteOffEndsNotes is set), program change, control changes
// 16, 17, 18 and 123 and above; everything else is dropped. Allocates nothing and waits for
// nothing: a real-time render applies events one by one at their frame through it. Call with the
// engine lock held; whoever changes `state` while events may arrive holds the lock too. Returns
// true when a program change chose another Instrument.
bool ApplyMidiModuleEvent(MidiState& state, PlaybackEngine& engine, uint32_t message);

// Silences the sound module at once, as control change 123 does: every channel is reset and no
// key is held any more. Call with the engine lock held.
void SilenceMidiModule(MidiState& state, PlaybackEngine& engine);
// The Panic button: SilenceMidiModule under the engine lock.
void MidiPanic(MidiState& state, PlaybackEngine& engine);

// The sound module's handler for one notification: toggles the activity light once, then
// applies every queued event of the selected device, each under the engine lock.
MidiModuleUpdate handleMidiModuleEvents(MidiState& state, PlaybackEngine& engine);

// The instrument and sample editors' handler for one notification: every queued note on of the
// selected device (any MIDI channel, velocity above 0) plays the current Instrument as a live
// note on the next live-note channel; a note on with velocity 0 releases a key and plays and records nothing.
// `afterNote` (may be empty) is called after each note with its note number, for the pattern
// editor, which records it.
void handleEditorMidiEvents(MidiState& state, PlaybackEngine& engine, bool polyphonicKeyboard,
                            const std::function<void(int note)>& afterNote = {});

}  // namespace sonimox
