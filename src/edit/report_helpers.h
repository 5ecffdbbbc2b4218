// Short ways for the wave, instrument and sample operations to build their EditReports.
#pragma once

#include <string>
#include <utility>

#include "edit/edit_report.h"

namespace sonimox::reports {

// The operation changed something; the screen shows help message `help`.
inline EditReport Done(HelpId help) {
  EditReport r;
  r.help = help;
  r.changed = true;
  return r;
}
// Only a help message, nothing changed.
inline EditReport HelpOnly(HelpId help) {
  EditReport r;
  r.help = help;
  return r;
}
// A refusal or failure shown in a "Bummer" warning box.
inline EditReport Refusal(std::string text, bool changed = false, HelpId help = kHelpNone) {
  EditReport r;
  r.help = help;
  r.message = sonimox::Bummer(std::move(text));
  r.changed = changed;
  return r;
}

}  // namespace sonimox::reports
