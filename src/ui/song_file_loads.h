// Load Song's and Import's work once the file is known, shared by their file dialogs, a file
// dropped on any screen and the file named on the command line: one reading, one take-over, one
// set of messages.
#pragma once

#include <optional>

#include <QString>

#include "files/file_types.h"
#include "model/user_message.h"

namespace sonimox {

class EditorScreen;

// Load Song's and Import's question: "If you continue you'll lose all current Songdata, ...".
extern const UserMessage kLoseSongQuestion;

// With the engine lock held and the output cleared (the commands hold it through their dialogs):
// reads `path` as a song file (a zipped one included) or as a module, and lets what was read take
// over through ReplaceSong, the sound output restarting with the current latency; then help 57 for
// a song. The current Song stays unless a file was read without an error: without a path (a
// cancelled dialog) or after the reader's message the help bar says that it was kept. Shows on
// `screen` what there is to show. Returns true when the file's Song took over.
bool TakeOverSongFile(EditorScreen& screen, SongSource source, const std::optional<QString>& path);

}  // namespace sonimox
