// The help page: found beside the installed program (share/sonimox/help/index.html), else in the
// build tree the program was built in, and opened with the desktop's browser.
#pragma once

#include <QString>

namespace sonimox {

// The path of the help page, or an empty string when none is found.
QString HelpPagePath();
// Opens it; a missing page or a failing browser is left to the desktop (nothing is reported).
void OpenHelpPage();

}  // namespace sonimox
