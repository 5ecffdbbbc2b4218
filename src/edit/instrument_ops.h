// The instrument editor's list operations: new, rename and delete an Instrument. Deleting renumbers
// every reference to the later Instruments (pattern cells, sharedSample). "Delete Sample" is
// DeleteSample in edit/sample_ops.h, shared with the sample editor. Each change is one undo step.
#pragma once

#include <string_view>

#include "edit/edit_report.h"
#include "edit/help_ids.h"
#include "edit/song_door.h"

namespace sonimox {

// Appends a copy of InstrumentTemplate and selects it; kHelpInstrumentCreated.
EditReport NewInstrument(SongDoor& door);

// Stores the first 31 characters of `text` as the current Instrument's name. The screen shows
// kHelpRenameInstrument before it asks for the name.
EditReport RenameInstrument(SongDoor& door, std::string_view text);

// Deletes the current Instrument under the engine lock (held while `ask` runs, so no tick runs
// while the question is open). Refuses to delete the only Instrument ("Bummer"); asks before
// deleting a sample that others share and before deleting an Instrument that Patterns use (No
// leaves everything unchanged). Then: cells naming it become 0 and later numbers move down by one,
// sharings of its sample end and later sharedSample numbers move down, the points of every
// Instrument are validated, the current index stays (or becomes the new last), the channels are
// reset; kHelpInstrumentDeleted.
EditReport DeleteInstrument(SongDoor& door, const AskYesNo& ask);

}  // namespace sonimox
