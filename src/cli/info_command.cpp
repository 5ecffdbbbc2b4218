// sonimox-cli info SONG [--json]
#include "cli/info_command.h"

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/options.h"
#include "cli/song_source.h"
#include "engine/engine.h"
#include "engine/song_length.h"
#include "engine/voice.h"
#include "model/song_text.h"

namespace sonimox::cli {

namespace {

// Names for groove values 0 to 3; any other value prints "?" instead of reading past the table.
const char* GrooveName(int g) {
  static const char* const names[] = {"None", "Swing", "Shuffle", "Jerky"};
  return g >= 0 && g < 4 ? names[g] : "?";
}

// A UTF-8 text as a JSON string.
std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Testing the unsigned value keeps bytes 0x80 and above, which are negative as a signed char,
    // out of the control-character branch.
    const auto ch = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (ch < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", ch);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A name of the Song (Latin-1) as a JSON string.
std::string JsonName(std::string_view name) {
  // Song names are Latin-1, so they are converted to UTF-8 before escaping.
  return JsonString(Latin1ToUtf8(name));
}

// The fixed buffer cuts a result at 511 characters; snprintf always ends it with a zero.
std::string Format(const char* fmt, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// The bar has no padding and the row has two digits: bar 3, row 5 gives "3:05".
std::string Position(int bar, int row) { return Format("%d:%02d", bar, row); }

// Which Instrument's frames an Instrument plays, or -1 for none.
int SampleOwner(const Song& song, int i) {
  // PlayedSampleOwner names the Instrument whose frames this one plays. That owner counts only if
  // it really has a sample; otherwise the Instrument is shown as a wave.
  const int owner = PlayedSampleOwner(song, i);
  return owner >= 0 && song.Instr(owner).HasSample() ? owner : -1;
}

// One readable phrase for each way a length can end. The empty string at the end covers a value
// outside the listed cases.
std::string LengthText(const SongLength& len) {
  switch (len.end) {
    case SongLength::End::endPosition:
      // Seconds to two decimals: 83.456 s is shown as "83.46 s".
      return Format("%.2f s (until the end position)", len.Seconds());
    case SongLength::End::loop:
      return Format("%.2f s (until the first loop)", len.Seconds());
    case SongLength::End::never:
      return "endless (the end position is never reached)";
    case SongLength::End::noStart:
      return "none (the start position lies beyond a channel's layout)";
    case SongLength::End::loopNotFound:
      return Format("%.2f s, then play stops (the loop position lies beyond a channel's layout)",
                    len.Seconds());
    case SongLength::End::beyondLimit:
      return "more than a day";
  }
  return "";
}

// Short fixed keys for the JSON "lengthUntil" field, kept apart from LengthText's wording.
const char* EndName(SongLength::End end) {
  switch (end) {
    case SongLength::End::endPosition:
      return "end";
    case SongLength::End::loop:
      return "loop";
    case SongLength::End::never:
      return "never";
    case SongLength::End::noStart:
      return "noStart";
    case SongLength::End::loopNotFound:
      return "loopNotFound";
    case SongLength::End::beyondLimit:
      return "beyondLimit";
  }
  return "";
}

}  // namespace

// Builds the plain report: the version and counts, then each Subsong's settings and measured
// length, then the Instruments, then the pattern names. Every number shown counts from 1.
std::string SongInfoText(const Song& song, const std::string& path) {
  std::string t;
  t += "Song: " + path + "\n";
  t += Format("Version: %d\n", song.header.version);
  // The pattern count is the number of pattern names, the same list the Patterns section prints.
  t += Format("Subsongs: %zu, patterns: %zu, instruments: %zu\n", song.subsongs.size(), song.patternNames.size(),
              song.instruments.size());
  for (size_t s = 0; s < song.subsongs.size(); ++s) {
    const Subsong& sub = song.subsongs[s];
    t += Format("\nSubsong %zu: \"%s\"\n", s + 1, Latin1ToUtf8(FixedString(sub.name)).c_str());
    t += Format("  Tempo %d bpm, groove %s, %d channels\n", sub.bpm, GrooveName(sub.groove), sub.channelCount);
    t += "  Start " + Position(sub.startBar, sub.startRow) + ", loop " + Position(sub.loopBar, sub.loopRow) +
         ", end " + Position(sub.endBar, sub.endRow) + ", song loop " + (sub.songLoop ? "on" : "off") + "\n";
    // MeasureSongLength runs once for each Subsong, so the report's cost grows with the number of
    // Subsongs.
    t += "  Length " + LengthText(MeasureSongLength(song, int(s))) + "\n";
  }
  t += "\nInstruments:\n";
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    // Empty Instrument slots are skipped but keep their place, so an Instrument's number is always
    // its slot index plus one.
    if (!song.instruments[i]) continue;
    const Instrument& instr = *song.instruments[i];
    t += Format("  %zu \"%s\": ", i + 1, Latin1ToUtf8(FixedString(instr.name)).c_str());
    const int owner = SampleOwner(song, int(i));
    if (owner < 0) {
      // waveform counts from 0 in the Instrument and is shown counting from 1.
      t += Format("wave %d, wavelength %d\n", instr.waveform + 1, instr.wavelength);
    } else {
      t += Format("sample, %d frames", song.Instr(owner).SampleFrames());
      // An Instrument that plays another's frames names that owner, for example " (of instrument
      // 2)".
      if (owner != int(i)) t += Format(" (of instrument %d)", owner + 1);
      t += "\n";
    }
  }
  // Numbered from 1, as the song editor's pattern list numbers them.
  t += "\nPatterns:\n";
  for (size_t p = 0; p < song.patternNames.size(); ++p)
    t += "  " + std::to_string(p + 1) + " \"" + Latin1ToUtf8(song.patternNames[p]) + "\"\n";  // any length
  return t;
}

// Holds the same content as SongInfoText as one JSON object, built by hand with fixed indentation.
// Names pass through JsonName and the path through JsonString.
std::string SongInfoJson(const Song& song, const std::string& path) {
  std::string j = "{\n";
  j += "  \"file\": " + JsonString(path) + ",\n";
  j += Format("  \"version\": %d,\n", song.header.version);
  j += Format("  \"subsongCount\": %zu,\n  \"patternCount\": %zu,\n  \"instrumentCount\": %zu,\n",
              song.subsongs.size(), song.patternNames.size(), song.instruments.size());
  j += "  \"subsongs\": [";
  for (size_t s = 0; s < song.subsongs.size(); ++s) {
    const Subsong& sub = song.subsongs[s];
    const SongLength len = MeasureSongLength(song, int(s));
    // A play that stops where its loop cannot be found still has a length.
    const bool ends = len.Ends() || len.end == SongLength::End::loopNotFound;
    // The first element starts with a bare newline and later ones with ",\n", so the array never
    // has a trailing comma.
    j += s ? ",\n" : "\n";
    j += Format("    {\"number\": %zu, \"name\": %s, \"bpm\": %d, \"groove\": \"%s\", \"channels\": %d,\n",
                s + 1, JsonName(FixedString(sub.name)).c_str(), sub.bpm, GrooveName(sub.groove),
                sub.channelCount);
    j += Format("     \"start\": {\"bar\": %d, \"row\": %d}, \"loop\": {\"bar\": %d, \"row\": %d}, "
                "\"end\": {\"bar\": %d, \"row\": %d}, \"songLoop\": %s,\n",
                sub.startBar, sub.startRow, sub.loopBar, sub.loopRow, sub.endBar, sub.endRow,
                sub.songLoop ? "true" : "false");
    // A play with no end gives null for seconds and frames; "loops" is true only for End::loop.
    // For example, never gives "lengthSeconds": null and "lengthUntil": "never".
    j += "     \"lengthSeconds\": " + (ends ? Format("%.3f", len.Seconds()) : std::string("null")) +
         ", \"lengthFrames\": " + (ends ? std::to_string(len.frames) : std::string("null")) +
         ", \"lengthUntil\": \"" + EndName(len.end) +
         "\", \"loops\": " + (len.end == SongLength::End::loop ? "true" : "false") + "}";
  }
  j += "\n  ],\n  \"instruments\": [";
  // A separate flag decides the comma, because skipped slots mean i == 0 is not always the first
  // element written.
  bool first = true;
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    if (!song.instruments[i]) continue;
    const Instrument& instr = *song.instruments[i];
    const int owner = SampleOwner(song, int(i));
    j += first ? "\n" : ",\n";
    first = false;
    j += Format("    {\"number\": %zu, \"name\": %s, ", i + 1, JsonName(FixedString(instr.name)).c_str());
    // Wave Instruments report 0 frames, so every Instrument object has the same fields.
    if (owner < 0)
      j += Format("\"source\": \"wave\", \"wave\": %d, \"wavelength\": %d, \"frames\": 0}", instr.waveform + 1,
                  instr.wavelength);
    else
      j += Format("\"source\": \"sample\", \"sampleOf\": %d, \"frames\": %d}", owner + 1,
                  song.Instr(owner).SampleFrames());
  }
  // Patterns need no skip flag: every name is written, and p == 0 is always the first.
  j += "\n  ],\n  \"patterns\": [";
  for (size_t p = 0; p < song.patternNames.size(); ++p)
    j += (p ? ",\n    {\"number\": " : "\n    {\"number\": ") + std::to_string(p + 1) +
         ", \"name\": " + JsonName(song.patternNames[p]) + "}";
  // The object ends with a line break, like the text report.
  j += "\n  ]\n}\n";
  return j;
}

namespace {

constexpr const char* kDescription =
    "Show what a Sonimox song (.sms, or a .zip holding one) holds: its version and counts, each\n"
    "Subsong (name, tempo, groove, channels, start, loop and end positions, song loop, how long\n"
    "it plays until its end position or its first loop, and whether it loops), each Instrument\n"
    "(name, wave or sample, frames) and the patterns, numbered from 1 as the song editor's pattern\n"
    "list numbers them. SONG may also be a Digital Mugician module (.dmu), shown as the tracker's\n"
    "Import button converts it.";

constexpr const char* kNotes = "Exit status: 0 on success, 1 on a usage error, 2 when SONG cannot be loaded.";

struct InfoOptions {
  std::string song;
  bool json = false;
};

// Loads any kind LoadSongForCommand accepts by default and prints text or JSON to standard output.
// A failed load gives exit status 2 and prints nothing here.
int Info(const InfoOptions& o) {
  Session s;
  if (!LoadSongForCommand("info", o.song, s)) return kExitLoad;
  const std::string text = o.json ? SongInfoJson(s.song, o.song) : SongInfoText(s.song, o.song);
  std::fputs(text.c_str(), stdout);
  return kExitOk;
}

}  // namespace

// The returned runner holds the shared options that CLI11 fills while parsing, so Info sees the
// parsed values when it runs.
CommandRun DefineInfo(CLI::App& command) {
  auto o = std::make_shared<InfoOptions>();
  command.description(kDescription);
  command.footer(kNotes);
  AddSongArgument(command, o->song, "SONG", "the song to describe");
  // --json switches the output to SongInfoJson; without it SongInfoText is printed.
  command.add_flag("--json", o->json, "print the same as one JSON object");
  return [o] { return Info(*o); };
}

}  // namespace sonimox::cli
