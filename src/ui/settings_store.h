// The settings in the user's QSettings store ("Korvell" / "Sonimox").
#pragma once

class QSettings;

namespace sonimox {

struct Settings;

// Reads "latency", "polymode", "annoyoffflg", "nopopupflg", "autosave" (minutes, limited to
// 0..120) and "undomemory" (MB, limited to 16..4096) in this order; the first value that is missing
// (or not a number) ends the reading, and the later fields keep what they hold.
void LoadSettings(QSettings& store, Settings& settings);
// Writes the values in the same order.
void SaveSettings(QSettings& store, const Settings& settings);

}  // namespace sonimox
