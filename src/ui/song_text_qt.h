// The Song's Latin-1 texts in and out of Qt: every name a screen shows or takes goes through here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include <QString>

#include "model/song.h"
#include "model/song_text.h"

namespace sonimox {

// A name as the screens show it.
inline QString ShownText(std::string_view songText) {
  return QString::fromLatin1(songText.data(), qsizetype(songText.size()));
}
template <size_t N>
QString ShownText(const std::array<char, N>& field) {
  return ShownText(FixedString(field));
}

// Typed text as the Song keeps it: a character Latin-1 lacks becomes "?".
inline SongText TypedText(const QString& typed) {
  const QByteArray utf8 = typed.toUtf8();
  return Utf8ToLatin1(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// The help bar's line after a typed name lost characters.
inline constexpr char kReplacedCharactersText[] =
    "Names hold Latin-1 characters only: each other character became \"?\".";

}  // namespace sonimox
