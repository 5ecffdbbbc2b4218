// The MIDI module's set-up in the user's settings store, so that the sound module is set up as it
// was when the program starts again: the 16 channel rows, the echo delay, the amplification and
// the input device by its name (group "midimodule").
#pragma once

class QSettings;

namespace sonimox {

struct MidiState;
struct PlaybackEngine;

// Reads what the store holds; a missing or unreadable value keeps what the field holds, a value
// out of range is limited to its range, and the reservations keep to 16 channels in all. The
// device is chosen by its name: when no such device is there now, none is selected. A store that
// holds no set-up at all gives the first-use set-up (FirstUseMidiSetup).
void LoadMidiModuleSettings(QSettings& store, MidiState& midi, PlaybackEngine& engine);
// Writes the whole set-up.
void SaveMidiModuleSettings(QSettings& store, const MidiState& midi, const PlaybackEngine& engine);

}  // namespace sonimox
