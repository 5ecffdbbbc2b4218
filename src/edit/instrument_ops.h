// The instrument editor's list operations: new, rename and delete an Instrument. Deleting renumbers
// every reference to the later Instruments (pattern cells, sharedSample). "Delete Sample" is
// DeleteSample in edit/sample_ops.h, shared with the sample editor.
#pragma once

#include <string_view>

#include "edit/edit_report.h"
#include "engine/engine.h"

namespace sonimox {

// The help message the screen shows before it asks for the new name.
inline constexpr int kHelpRenameInstrument = 88;

// Appends a copy of InstrumentTemplate and selects it (engine lock held); help 90.
EditReport NewInstrument(PlaybackEngine& engine);

// Stores the first 31 characters of `text` as the current Instrument's name. The audio thread never
// reads names, so no lock is taken.
EditReport RenameInstrument(PlaybackEngine& engine, std::string_view text);

// Deletes the current Instrument under the engine lock (held while `ask` runs, so no tick runs
// while the question is open). Refuses to delete the only Instrument ("Bummer"); asks before
// deleting a sample that others share and before deleting an Instrument that Patterns use (No
// leaves everything unchanged). Then: cells naming it become 0 and later numbers move down by one,
// sharings of its sample end and later sharedSample numbers move down, the points of every
// Instrument are validated, the current index stays (or becomes the new last), the channels are
// reset; help 89.
EditReport DeleteInstrument(PlaybackEngine& engine, const AskYesNo& ask);

}  // namespace sonimox
