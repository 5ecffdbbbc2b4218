// Telling the program's file types apart.
#include "files/file_types.h"

#include <cctype>
#include <cstdint>
#include <fstream>

#include "files/dmu_import.h"

namespace sonimox {

namespace {

// Only the string's end is lowered, so tail must already be lower case, as every table extension
// is: "SONG.SMS" matches ".sms".
bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  s.remove_prefix(s.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != static_cast<unsigned char>(tail[i])) return false;
  return true;
}

}  // namespace

// Returns the first type, in table order, whose extension ends the path in any case.
const FileTypeInfo* FileTypeOfName(std::string_view path) {
  for (const FileTypeInfo& t : kFileTypes)
    // The extension alone is no name (".sms" is a hidden file without one).
    if (path.size() > t.extension.size() && EndsWithNoCase(path, t.extension)) return &t;
  return nullptr;
}

SongSource SongSourceOfName(std::string_view path) {
  const FileTypeInfo* type = FileTypeOfName(path);
  if (!type) return SongSource::none;
  switch (type->type) {
    case FileType::song:
    case FileType::zippedSong:
      return SongSource::song;
    case FileType::module:
      return SongSource::module;
    default:
      return SongSource::none;
  }
}

// A name ending in .dmu counts as a module without the file being opened. Otherwise the first 25
// bytes decide; a file that cannot be opened, or is shorter than that, reads fewer bytes and
// counts as a song, so Load Song reports the error.
SongSource SongSourceOfFile(const std::string& path) {
  if (SongSourceOfName(path) == SongSource::module) return SongSource::module;
  std::ifstream in(path, std::ios::binary);
  uint8_t head[25] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() == sizeof head && IsMugicianModule(head, sizeof head)) return SongSource::module;
  return SongSource::song;
}

}  // namespace sonimox
