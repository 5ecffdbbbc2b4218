// The sound module: reservation, echo mapping, audio restart and the events of the selected device.
#include <algorithm>

#include "engine/voice.h"
#include "midi/midi_module.h"

namespace sonimox {

namespace {

// Pattern commands that control change 16 may not select; kCommandCount limits the selectable
// commands to 0..76.
constexpr int kCommandPitchbend = 1;
constexpr int kCommandChangeBpm = 74;
constexpr int kCommandChangeGroove = 75;
constexpr int kCommandCount = 77;

// Control change numbers the sound module answers.
constexpr int kControlSelectParam = 16;
constexpr int kControlRunParam = 17;
constexpr int kControlRunDoubleParam = 18;
constexpr int kControlAllSoundOff = 123;  // and everything above: channel mode messages

// First playback channel of a MIDI channel's block.
int FirstReservedChannel(const MidiState& state, int midiChannel) {
  // Blocks follow MIDI channel order: with reservations 4, 2 and 3, MIDI channel 2's block starts
  // at playback channel 6.
  int first = 0;
  for (int c = 0; c < midiChannel; ++c) first += state.setups[size_t(c)].reservedChannels;
  return first;
}

}  // namespace

// Every set-up is reset first, so the other 15 MIDI channels end inactive with no reservation.
void FirstUseMidiSetup(MidiState& state) {
  state.setups = {};
  MidiChannelSetup& first = state.setups[0];
  first.active = 1;
  first.instrumentIndex = 0;
  first.reservedChannels = kFirstUseVoices;
}

// An index equal to or above instrumentCount counts as missing; with instrumentCount 0 every MIDI
// channel is reported, even one already at index 0.
std::vector<MissingInstrument> FallBackToFirstInstrument(MidiState& state, int instrumentCount) {
  std::vector<MissingInstrument> missing;
  for (int c = 0; c < kMidiChannels; ++c) {
    MidiChannelSetup& setup = state.setups[size_t(c)];
    if (setup.instrumentIndex < instrumentCount) continue;
    missing.push_back({c, setup.instrumentIndex});
    setup.instrumentIndex = 0;
  }
  return missing;
}

namespace {

void PlayModuleNote(MidiState& state, PlaybackEngine& engine, int midiChannel, int note) {
  MidiChannelSetup& setup = state.setups[size_t(midiChannel)];
  if (!setup.active || setup.reservedChannels <= 0) return;
  // The position advances before use: after a restart sets nextVoice to 0, a 4-voice block plays
  // voices 1, 2, 3, 0; a 1-voice block always plays voice 0.
  ++setup.nextVoice;
  if (setup.nextVoice >= setup.reservedChannels) setup.nextVoice = 0;
  const int channel = FirstReservedChannel(state, midiChannel) + setup.nextVoice;
  if (channel >= kChannels) return;  // only when the reservations were bypassed
  LiveNoteOn(engine, channel, setup.instrumentIndex + 1, note);
  // The voice now plays this key; the key it played before can no longer end it.
  state.moduleKeys[size_t(channel)] = {int8_t(midiChannel), int8_t(note)};
}

// Releases every voice that plays the key (a key struck twice sounds on two voices).
void EndModuleNote(MidiState& state, PlaybackEngine& engine, int midiChannel, int note) {
  const ModuleKey key{int8_t(midiChannel), int8_t(note)};
  for (int c = 0; c < kChannels; ++c) {
    // The key is cleared after release, so a repeated note off for it releases nothing.
    if (state.moduleKeys[size_t(c)] != key) continue;
    ReleaseVoice(engine, c);
    state.moduleKeys[size_t(c)] = {};
  }
}

// Called after channels are reset, so that no later note off releases a voice that has since taken
// another note.
void ForgetModuleKeys(MidiState& state) {
  state.moduleKeys.fill({});
}

bool ChangeProgram(MidiState& state, const Song& song, int midiChannel, int program) {
  MidiChannelSetup& setup = state.setups[size_t(midiChannel)];
  if (!setup.active || !setup.programChange) return false;
  // Programs beyond the Song's Instruments take the last one: program 200 with 10 Instruments
  // selects index 9; with none, index 0.
  const int last = std::max(0, int(song.InstrumentCount()) - 1);
  setup.instrumentIndex = int16_t(std::clamp(program, 0, last));
  return true;
}

void ChangeControl(MidiState& state, PlaybackEngine& engine, int midiChannel, int control, int value) {
  if (control >= kControlAllSoundOff) {  // whatever the channel's flags say
    SilenceMidiModule(state, engine);
    return;
  }
  MidiChannelSetup& setup = state.setups[size_t(midiChannel)];
  if (!setup.active || !setup.controlChange) return;
  switch (control) {
    case kControlSelectParam:
      // Values of 77 and above, and the three excluded commands, leave controlParam unchanged.
      if (value < kCommandCount && value != kCommandPitchbend && value != kCommandChangeBpm &&
          value != kCommandChangeGroove)
        setup.controlParam = int16_t(value);
      break;
    case kControlRunParam:
    case kControlRunDoubleParam: {
      // Control change 18 doubles its value: a value of 100 runs the command with 200.
      const int param = control == kControlRunParam ? value : 2 * value;
      // The engine channel numbered like the MIDI channel, whatever the reservations say.
      RunCommand(engine, 0, setup.controlParam, param, 0, midiChannel);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// An index out of range selects nothing but leaves selectedDeviceName as it was, so
// FollowSelectedDevice can select that device again.
void SelectMidiDevice(MidiState& state, int index) {
  if (index < 0 || size_t(index) >= state.deviceNames.size()) {
    state.selectedMidiDevice = -1;
    return;
  }
  state.selectedMidiDevice = index;
  state.selectedDeviceName = state.deviceNames[size_t(index)];
}

bool FollowSelectedDevice(MidiState& state) {
  const std::vector<std::string>& names = state.deviceNames;
  // Without a name, it returns true even when the index lies beyond the list; the name is taken
  // only when that position holds a device.
  if (state.selectedDeviceName.empty()) {
    const int index = state.selectedMidiDevice;
    if (index >= 0 && size_t(index) < names.size()) state.selectedDeviceName = names[size_t(index)];
    return true;
  }
  const auto found = std::find(names.begin(), names.end(), state.selectedDeviceName);
  // With names {A, B} and the name B, the selection becomes 1; once B is gone, it becomes -1 and
  // the call returns false.
  state.selectedMidiDevice = found == names.end() ? -1 : int(found - names.begin());
  return found != names.end();
}

int reservedTotal(const MidiState& state) {
  int total = 0;
  for (const MidiChannelSetup& setup : state.setups) total += setup.reservedChannels;
  return total;
}

// Only this MIDI channel gives way: with the others reserving 12, a value of 7 is stored as 4. Its
// old value is overwritten before the sum, so it does not count.
int SetReservedChannels(MidiState& state, int midiChannel, int value) {
  MidiChannelSetup& setup = state.setups[size_t(midiChannel)];
  setup.reservedChannels = int16_t(std::clamp(value, 0, kChannels));
  const int excess = reservedTotal(state) - kChannels;
  if (excess > 0) setup.reservedChannels = int16_t(setup.reservedChannels - excess);
  return setup.reservedChannels;
}

// With reservations of 4 at echo level 100 and 2 at echo level 50, playback channels 0..3 get 100
// and 4..5 get 50; the bounds on p stop at 16 channels.
void buildChannelEcho(const MidiState& state, PlaybackEngine& engine) {
  EngineLock lock(engine.lock);
  int p = 0;
  for (const MidiChannelSetup& setup : state.setups) {
    if (p >= kChannels) break;
    for (int i = 0; i < setup.reservedChannels && p < kChannels; ++i, ++p)
      engine.midiMix.midiChannelEcho[size_t(p)] = setup.echoLevel;
  }
}

int SetMidiAmplification(PlaybackEngine& engine, int percent) {
  EngineLock lock(engine.lock);
  engine.midiMix.midiAmplification =
      int16_t(std::clamp(percent, int(kMinMidiAmplification), int(kMaxMidiAmplification)));
  return engine.midiMix.midiAmplification;
}

int SetMidiEchoDelay(PlaybackEngine& engine, int frames) {
  EngineLock lock(engine.lock);
  engine.midiMix.midiEchoDelay = uint16_t(std::clamp(frames, int(kMinMidiEchoDelay), int(kMaxMidiEchoDelay)));
  return engine.midiMix.midiEchoDelay;
}

int restartMidiAudio(MidiState& state, PlaybackEngine& engine, SoundOutput& audio) {
  int code = 0;
  {
    EngineLock lock(engine.lock);
    audio.Stop();
    // With no reservations at all, no channel is in use.
    engine.channelsInUse = reservedTotal(state);
    ResetChannels(engine);
    ForgetModuleKeys(state);
    code = audio.Start();
    for (MidiChannelSetup& setup : state.setups) {
      setup.controlParam = 0;
      setup.nextVoice = 0;
    }
  }
  // buildChannelEcho takes the engine lock itself, so it runs after the scoped lock ends.
  buildChannelEcho(state, engine);
  return code;
}

// Unlike restartMidiAudio, it resets the round-robins and control parameters before the output
// stops, and builds the echo mapping before the start; it also sets midiModuleMode and clears the
// output after the start.
int EnterMidiModule(MidiState& state, PlaybackEngine& engine, SoundOutput& audio) {
  EngineLock lock(engine.lock);
  for (MidiChannelSetup& setup : state.setups) {
    setup.controlParam = 0;
    setup.nextVoice = 0;
  }
  audio.Stop();
  engine.channelsInUse = reservedTotal(state);
  buildChannelEcho(state, engine);
  engine.midiModuleMode = true;
  ResetChannels(engine);
  ForgetModuleKeys(state);
  const int code = audio.Start();
  audio.Clear();
  return code;
}

// moduleKeys are not cleared here; EnterMidiModule clears them on the next entry.
int LeaveMidiModule(PlaybackEngine& engine, SoundOutput& audio) {
  EngineLock lock(engine.lock);
  StopSong(engine);
  audio.Stop();
  engine.channelsInUse = engine.song.CurrentSubsong().channelCount;
  engine.midiModuleMode = false;
  ResetChannels(engine);
  return audio.Start();
}

bool ApplyMidiModuleEvent(MidiState& state, PlaybackEngine& engine, uint32_t message) {
  const int status = int(message & 0xFF);
  const int data1 = int((message >> 8) & 0xFF);
  const int data2 = int((message >> 16) & 0xFF);
  // The low four bits of the status give the MIDI channel 0..15, which indexes setups.
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x90:
      // The packed message 0x403C90 is a note on for MIDI channel 0, note 0x3C, velocity 0x40, so
      // it plays.
      if (data2 > 0) {
        PlayModuleNote(state, engine, channel, data1);
      } else if (state.noteOffEndsNotes) {  // velocity 0: the release of a key
        EndModuleNote(state, engine, channel, data1);
      }
      return false;
    case 0x80:
      if (state.noteOffEndsNotes) EndModuleNote(state, engine, channel, data1);
      return false;
    case 0xC0:
      // Only a program change can return true.
      return ChangeProgram(state, engine.song, channel, data1);
    case 0xB0:
      ChangeControl(state, engine, channel, data1, data2);
      return false;
    default:  // aftertouch, pitch bend, system messages
      return false;
  }
}

// Takes no lock; ChangeControl runs under the lock held by ApplyMidiModuleEvent's caller, and
// MidiPanic takes the lock itself.
void SilenceMidiModule(MidiState& state, PlaybackEngine& engine) {
  ResetChannels(engine);
  ForgetModuleKeys(state);
}

void MidiPanic(MidiState& state, PlaybackEngine& engine) {
  EngineLock lock(engine.lock);
  SilenceMidiModule(state, engine);
}

MidiModuleUpdate handleMidiModuleEvents(MidiState& state, PlaybackEngine& engine) {
  MidiModuleUpdate update;
  // The light toggles once per call, even when no queue exists or the queue is empty.
  state.activityLit = !state.activityLit;
  update.activityLit = state.activityLit;
  if (!state.queue) return update;
  MidiEvent event;
  while (popEvent(*state.queue, event)) {
    // Events from other devices are still popped, so they are discarded. The lock is taken per
    // event and released between them.
    if (event.device != state.selectedMidiDevice) continue;
    EngineLock lock(engine.lock);
    if (ApplyMidiModuleEvent(state, engine, event.message)) update.refreshDisplay = true;
  }
  return update;
}

}  // namespace sonimox
