// The program's file types, once: extension, the name the file dialogs give them, what they hold,
// which way the program uses them and their MIME type on the desktop. The manual's table, the
// desktop's MIME data and the screens' choice of what a dropped or named file is come from here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sonimox {

enum class FileType {
  song,
  zippedSong,
  instrument,
  waveform,
  pattern,
  sample,
  module,
};

struct FileTypeInfo {
  FileType type;
  std::string_view extension;  // with its dot, lower case
  std::string_view name;       // as the file dialogs' filters name it
  std::string_view holds;      // a short description for the manual
  std::string_view access;     // where the program reads and writes it
  std::string_view mimeType;
};

inline constexpr int kFileTypeCount = 7;

inline constexpr std::array<FileTypeInfo, kFileTypeCount> kFileTypes{{
    {FileType::song, ".sms", "Sonimox Song", "a whole song: its subsongs, patterns, instruments and samples",
     "Load Song and Save Song in the song editor", "application/x-sonimox-song"},
    {FileType::zippedSong, ".zip", "Zipped Sonimox Song", "a zip archive holding a song file",
     "Load Song (read only)", "application/zip"},
    {FileType::instrument, ".smi", "Sonimox Instrument", "one instrument with its waves, effects and sample",
     "Load Instr and Save Instr in the instrument editor", "application/x-sonimox-instrument"},
    {FileType::waveform, ".smw", "Sonimox Waveform", "one wave of 256 points",
     "Load and Save under the instrument editor's wave", "application/x-sonimox-waveform"},
    {FileType::pattern, ".smp", "Sonimox Pattern", "one pattern of 64 rows with its name",
     "Load and Save in the pattern editor", "application/x-sonimox-pattern"},
    {FileType::sample, ".wav", "Sample",
     "a sample (any WAV; AIFF, FLAC and Ogg Vorbis files load too; all become mono 16-bit 44100 Hz), or a "
     "rendered song (44100 Hz, 16-bit stereo)",
     "Load Sample and Save Sample (mono 16-bit 44100 Hz) in the sample editor; Render to Disk writes songs",
     "audio/x-wav"},
    {FileType::module, ".dmu", "Mugician Song", "a Digital Mugician module from the Amiga",
     "Import in the song editor (read only)", "audio/x-digital-mugician"},
}};

// The type a file name's extension names (in any case), or nullptr.
const FileTypeInfo* FileTypeOfName(std::string_view path);

// A whole Song to load: a song file or a zipped song goes through Load Song, a Digital Mugician
// module through Import.
enum class SongSource { none, song, module };

// What a file named on the command line is: a module when its name ends in ".dmu" or its first
// bytes are a module's signature, otherwise a song (Load Song reads any name).
SongSource SongSourceOfFile(const std::string& path);
// What a dropped file is, by its name only: a song (".sms", ".zip"), a module (".dmu") or none.
SongSource SongSourceOfName(std::string_view path);

}  // namespace sonimox
