// A message box that a file routine asks its screen to show: caption and text, warning icon.
#pragma once

#include <string_view>

#include "model/user_message.h"

namespace sonimox {

inline constexpr std::string_view kFileCaption = kBummerCaption;

struct FileMessage {
  std::string_view caption;  // empty when nothing is to be shown
  std::string_view text;
  bool Empty() const { return text.empty(); }
};

}  // namespace sonimox
