// A message box that the program shows: caption, text and icon. Every layer that has something to
// tell the user (a file routine, an editing operation, the sound output) returns one of these; the
// user interface shows it through its prompts.
#pragma once

#include <string>

namespace sonimox {

enum class MessageIcon { none, information, warning, question };

// The fixed captions.
inline constexpr const char* kBummerCaption = "Bummer";      // files and refused edits
inline constexpr const char* kConfirmCaption = "Oh oh...";   // questions before losing work
inline constexpr const char* kSoundCaption = "bummer...";    // the sound output
inline constexpr const char* kMidiCaption = "Midi error";    // the MIDI inputs

struct UserMessage {
  std::string caption;
  std::string text;
  MessageIcon icon = MessageIcon::warning;
  bool Empty() const { return text.empty(); }
  bool operator==(const UserMessage&) const = default;
};

// A warning captioned "Bummer"; an empty text gives an empty message (nothing to show).
inline UserMessage Bummer(std::string text) {
  if (text.empty()) return {};
  return UserMessage{kBummerCaption, std::move(text), MessageIcon::warning};
}

}  // namespace sonimox
