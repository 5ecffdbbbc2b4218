// The help bar's 169 messages, by index (edit/help_ids.h names them).
#pragma once

#include <string>
#include <string_view>

#include "edit/help_ids.h"

namespace sonimox {

inline constexpr int kHelpLineWidth = 80;
inline constexpr int kHelpMessageMaxLength = 383;  // five lines, the last one shorter

// Number of 80-character lines of message `index` (0 for an index out of range).
int HelpMessageLines(int index);
// Line `line` (0-based) of message `index`, unpadded; empty when out of range.
std::string HelpMessageLine(int index, int line);
// The message as the help bar takes it: every line but the last padded with blanks to 80
// characters, the last one not padded. Empty for an index out of range.
std::string HelpMessageText(int index);

// The characters of a line the bar shows in full (its longest message line).
inline constexpr int kHelpVisibleWidth = 77;
// Free text laid out as the help bar takes it: words wrapped into lines of at most 77 characters (a
// longer word is cut), every line but the last padded with blanks to 80 characters.
std::string HelpBarLines(std::string_view text);

}  // namespace sonimox
