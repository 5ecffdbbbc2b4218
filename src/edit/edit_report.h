// What an editing operation tells the screen: the help message to show, a message box, and the
// yes/no questions it asks through a callback (the tracker shows a dialog, tests answer).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "edit/help_ids.h"
#include "model/user_message.h"

namespace sonimox {

struct EditReport {
  HelpId help = kHelpNone;              // the help message to show
  std::optional<UserMessage> message;   // a message box to show after the operation
  bool changed = false;                 // the Song or the editor state changed
  std::string note;                     // free text the help bar shows after message `help`
};

// Asks a yes/no question and returns true for Yes. Called on the user-interface thread, never
// with the engine lock held by the caller's own operation unless the operation says so.
using AskYesNo = std::function<bool(const UserMessage& question)>;

}  // namespace sonimox
