// Reading and writing the settings.
#include "ui/settings_store.h"

#include <QSettings>
#include <algorithm>

#include "ui/app_context.h"

namespace sonimox {

namespace {

// Pairs a store key with a pointer to a Settings member, so a single table drives both
// LoadSettings and SaveSettings.
struct Entry {
  const char* name;
  int32_t Settings::*field;
};
// The order matters: LoadSettings stops at the first key that is missing or not a number.
constexpr Entry kEntries[] = {
    {"latency", &Settings::latencyBytes},        {"polymode", &Settings::polyphonicKeyboard},
    {"annoyoffflg", &Settings::helpBarDisabled}, {"nopopupflg", &Settings::popupHelpDisabled},
    {"autosave", &Settings::autosaveMinutes},    {"undomemory", &Settings::undoMegabytes}};

}  // namespace

void LoadSettings(QSettings& store, Settings& settings) {
  for (const Entry& e : kEntries) {
    const QString key = QString::fromLatin1(e.name);
    if (!store.contains(key)) break;
    bool ok = false;
    const qlonglong v = store.value(key).toLongLong(&ok);
    if (!ok) break;
    // Only the low 32 bits are kept through uint32_t, so a stored 4294967295 reads back as -1.
    settings.*e.field = static_cast<int32_t>(static_cast<uint32_t>(v));  // a 32-bit value
  }
  // These limits apply even when the loop stopped early, so values that were not read are held in
  // range too.
  settings.autosaveMinutes = std::clamp(settings.autosaveMinutes, 0, kMaxAutosaveMinutes);
  settings.undoMegabytes = std::clamp(settings.undoMegabytes, kMinUndoMegabytes, kMaxUndoMegabytes);
}

void SaveSettings(QSettings& store, const Settings& settings) {
  // sync writes the values out now instead of waiting for the store to do it later.
  for (const Entry& e : kEntries) store.setValue(QString::fromLatin1(e.name), settings.*e.field);
  store.sync();
}

}  // namespace sonimox
