// Latin-1 song text to and from UTF-8.
#include "model/song_text.h"

#include <cstdint>

namespace sonimox {

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (const char c : latin1) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

SongText Utf8ToLatin1(std::string_view utf8) {
  SongText out;
  out.text.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
  while (i < n) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      out.text += char(lead);
      ++i;
      continue;
    }
    // The length the lead byte announces and the smallest code point that may use it (shorter
    // forms of a character are not well-formed).
    size_t length = 0;
    uint32_t cp = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07u, least = 0x10000;
    }
    size_t k = 1;
    while (length && k < length && i + k < n && (byte(i + k) & 0xC0) == 0x80) {
      cp = (cp << 6) | (byte(i + k) & 0x3Fu);
      ++k;
    }
    const bool whole = length && k == length && cp >= least && cp <= 0x10FFFF;
    if (whole && cp <= 0xFF) {
      out.text += static_cast<char>(cp);
    } else {
      out.text += '?';
      ++out.replaced;
    }
    i += whole ? length : k;  // a broken sequence gives one "?" for the bytes read
  }
  return out;
}

}  // namespace sonimox
