// The licence both programs state after their version (--version).
#pragma once

namespace sonimox {

inline constexpr char kLicenceLines[] =
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace sonimox
