// Reading and writing the MIDI module's set-up.
#include "ui/midi_module_settings.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <QSettings>

#include "midi/midi_module.h"

namespace sonimox {

namespace {

constexpr char kGroup[] = "midimodule";
// Rows load their instrument index limited to 0 to 254, one below the Instrument numbers 1 to 255
// that pattern cells show.
constexpr int kLastInstrument = 254;  // pattern cells name Instruments 1 to 255

// One field of a channel row with its range.
struct RowEntry {
  const char* name;
  // A pointer to the int16_t member lets one loop read and write every field in the table by its
  // key name.
  int16_t MidiChannelSetup::*field;
  // Loading limits the stored value to 0 through this maximum: the three flags become 0 or 1, and
  // a stored "delayamount" of 300 becomes 255.
  int maximum;
};
constexpr RowEntry kRowEntries[] = {
    {"active", &MidiChannelSetup::active, 1},
    {"instrument", &MidiChannelSetup::instrumentIndex, kLastInstrument},
    {"pgmchng", &MidiChannelSetup::programChange, 1},
    {"ctrlchng", &MidiChannelSetup::controlChange, 1},
    {"delayamount", &MidiChannelSetup::echoLevel, 255},
};
// This key is kept out of the table because loading hands it to SetReservedChannels instead of
// limiting it, and saving writes it from reservedChannels.
constexpr char kReservedName[] = "channels";

// Row 3, for example, gives the subgroup "channel3".
QString RowGroup(int row) {
  return QStringLiteral("channel%1").arg(row);
}

// Gives no value when the key is absent or its value does not convert to a number, so the caller
// keeps the field's current value; a number outside int is limited, so 5000000000 becomes
// 2147483647.
std::optional<int> ReadInt(QSettings& store, const char* name) {
  const QString key = QString::fromLatin1(name);
  if (!store.contains(key)) return std::nullopt;
  bool ok = false;
  const qlonglong value = store.value(key).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return int(std::clamp<qlonglong>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void LoadMidiModuleSettings(QSettings& store, MidiState& midi, PlaybackEngine& engine) {
  // The group is looked for among the store's current child groups, so the store must not be
  // inside another group when this is called.
  if (!store.childGroups().contains(QString::fromLatin1(kGroup))) {
    FirstUseMidiSetup(midi);  // nothing saved yet: a keyboard plays at once
    return;
  }
  store.beginGroup(QString::fromLatin1(kGroup));
  for (int row = 0; row < kMidiChannels; ++row) {
    MidiChannelSetup& setup = midi.setups[size_t(row)];
    store.beginGroup(RowGroup(row));
    // A stored instrument of -5, for example, loads as 0, and a missing "active" key leaves that
    // row's flag as it was.
    for (const RowEntry& e : kRowEntries)
      if (const std::optional<int> v = ReadInt(store, e.name))
        setup.*e.field = int16_t(std::clamp(*v, 0, e.maximum));
    // In row order, each reservation within what the rows before it left of the 16 channels.
    if (const std::optional<int> v = ReadInt(store, kReservedName)) SetReservedChannels(midi, row, *v);
    store.endGroup();
  }
  // The delay and the amplification are passed on as read, with no range applied here.
  if (const std::optional<int> v = ReadInt(store, "delaytime")) SetMidiEchoDelay(engine, *v);
  if (const std::optional<int> v = ReadInt(store, "amplification")) SetMidiAmplification(engine, *v);
  // Without a "device" key the name already held stays.
  if (store.contains(QStringLiteral("device")))
    midi.selectedDeviceName = store.value(QStringLiteral("device")).toString().toStdString();
  store.endGroup();
  // Runs after the group is closed and the name is read, so the device is looked up by the name
  // just loaded.
  FollowSelectedDevice(midi);
}

// Writes every key that LoadMidiModuleSettings reads, all as ints, so the next load finds each row
// field, reservation, delay, amplification and device.
void SaveMidiModuleSettings(QSettings& store, const MidiState& midi, const PlaybackEngine& engine) {
  store.beginGroup(QString::fromLatin1(kGroup));
  for (int row = 0; row < kMidiChannels; ++row) {
    const MidiChannelSetup& setup = midi.setups[size_t(row)];
    store.beginGroup(RowGroup(row));
    for (const RowEntry& e : kRowEntries) store.setValue(QString::fromLatin1(e.name), int(setup.*e.field));
    store.setValue(QString::fromLatin1(kReservedName), int(setup.reservedChannels));
    store.endGroup();
  }
  store.setValue(QStringLiteral("delaytime"), int(engine.midiMix.midiEchoDelay));
  store.setValue(QStringLiteral("amplification"), int(engine.midiMix.midiAmplification));
  store.setValue(QStringLiteral("device"), QString::fromStdString(midi.selectedDeviceName));
  store.endGroup();
  // The store is flushed at once instead of on its own schedule.
  store.sync();
}

}  // namespace sonimox
