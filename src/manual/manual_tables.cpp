// The manual's tables. The texts that say what a command or an effect does are kept here, one per
// kind of command and per effect type (a switch without a default: a new kind without its text
// does not build quietly); names, numbers, limits and variable labels come from the program's tables.
#include "manual/manual_tables.h"

#include <sstream>

#include "files/file_types.h"
#include "model/effect_types.h"
#include "model/pattern_commands.h"
#include "model/song.h"
#include "ui/keyboard.h"

namespace sonimox::manual {

namespace {

// Slots are counted from 0 in the tables but from 1 in the text: slot 0 reads "effect 1".
std::string Ordinal(int slot) {
  return "effect " + std::to_string(slot + 1);
}

// What the parameter p of a command of this kind does.
std::string CommandText(const PatternCommandInfo& c) {
  // Built for every kind, though only the effect-slot kinds put it in their text.
  const std::string slot = Ordinal(c.index);
  switch (c.field) {
    case CommandField::None:
      return "nothing";
    case CommandField::PitchBend:
      return "glides to note p (the destination column) at the bend speed, whose sign must point toward "
             "it; with a note in the same row the glide starts there, otherwise at the last glide's target";
    case CommandField::Waveform:
      return "the wave the instrument plays: wave p + 1";
    case CommandField::Wavelength:
      return "the wavelength: 256 points for p above 192, 128 above 96, 64 above 48, otherwise 32";
    case CommandField::MasterVolume:
      return "the instrument's volume";
    case CommandField::AmWave:
      return "the volume (AM) wave: wave p, 0 for none";
    case CommandField::AmSpd:
      return "how fast the volume wave is read, points per tick";
    case CommandField::AmLoopPoint:
      return "the point of the volume wave where reading starts again";
    case CommandField::Finetune:
      return "tunes the instrument down by p sixteenths of a semitone";
    case CommandField::FmWave:
      return "the pitch (FM) wave: wave p, 0 for none";
    case CommandField::FmSpd:
      return "how fast the pitch wave is read, points per tick";
    case CommandField::FmLoopPoint:
      return "the point of the pitch wave where reading starts again";
    case CommandField::FmDelay:
      return "ticks after a note before the pitch wave acts";
    case CommandField::Arpeggio:
      return "the arpeggio table the instrument uses";
    case CommandField::DestWave:
      return "the wave " + slot + " writes: wave p + 1";
    case CommandField::SrcWave1:
      return "the first wave " + slot + " reads: wave p + 1";
    case CommandField::SrcWave2:
      return "the second wave " + slot + " reads: wave p + 1";
    case CommandField::OscWave:
      return "the oscillator wave of " + slot + ": wave p, 0 for none";
    case CommandField::Variable1:
      return "the first variable of " + slot + " (its meaning depends on the effect)";
    case CommandField::Variable2:
      return "the second variable of " + slot + " (its meaning depends on the effect)";
    case CommandField::FxSpeed:
      return "the speed of " + slot + " (NEGATE, SWEEP, AVERAGER, WAVEMIX)";
    case CommandField::OscSpeed:
      return "how fast the oscillator of " + slot + " moves, points per tick";
    case CommandField::OscSelect:
      return "which variable the oscillator of " + slot + " drives: 0 the first, 1 the second";
    case CommandField::Type:
      return "the type of " + slot + " (see the wave effects below)";
    case CommandField::ResetEffect:
      return "1: each note starts " + slot + " afresh; 0: it goes on";
    case CommandField::ResetWave:
      // The wave number comes from c.index itself rather than from the slot text: index 2 reads
      // "wave 3".
      return "1: a note with an instrument number starts wave " + std::to_string(c.index + 1) +
             " afresh from the instrument; 0: the wave keeps what the effects made of it";
    case CommandField::Bpm:
      return "the subsong's tempo in beats per minute, limited to 10..220";
    case CommandField::Groove:
      return "the subsong's groove: 0 None, 1 Swing, 2 Shuffle, 3 Jerky";
    case CommandField::ExternalEvent:
      return "nothing in the playback: a mark for other programs";
  }
  // Reached only when c.field holds a value that names no enumerator; the row then gets an empty
  // text.
  return {};
}

// What an effect type does; its variables are named by the program's labels.
std::string EffectText(WaveEffectType type) {
  // The texts are plain; WaveEffectsTable escapes them, so a "<" or "&" written here shows as
  // written.
  switch (type) {
    case WaveEffectType::None:
      return "nothing";
    case WaveEffectType::Negate:
      return "turns points of the destination wave upside down, FX speed points per tick, moving along the "
             "wave";
    case WaveEffectType::Sweep:
      return "adds a ramp (point number times FX speed) to the destination wave on every tick, wrapping "
             "around";
    case WaveEffectType::Averager:
      return "smooths source wave 1 into the destination: each point becomes the mean of its neighbours, "
             "FX speed times (at most 12)";
    case WaveEffectType::WaveMix:
      return "mixes source wave 1 with source wave 2, which slides along by FX speed points per tick";
    case WaveEffectType::Filter:
      return "a resonant band filter over source wave 1, taken as one continuous signal: the centre "
             "frequency is variable 1 × 20 Hz and the bandwidth variable 2 × 16 Hz, counted as if the wave "
             "played at 22 kHz";
    case WaveEffectType::FiltWhistle:
      return "as FILTER with more feedback: narrow bandwidths whistle and may run away until the effect is "
             "reset";
    case WaveEffectType::Morph:
      return "blends the two source waves: 255 gives source wave 1, 0 source wave 2";
    case WaveEffectType::DynaMorph:
      return "blends the two source waves with a mix that follows one sine period across the wave; the "
             "offset sets where it starts";
    case WaveEffectType::Distortion:
      return "amplifies source wave 1 by the value / 16 and folds back what goes beyond full scale";
    case WaveEffectType::ScrollLeft:
      return "rotates the destination wave one point to the left on every tick";
    case WaveEffectType::Upsample:
      return "squeezes the destination wave to half its length twice over (an octave up), once every "
             "interval + 1 ticks";
    case WaveEffectType::Clipper:
      return "amplifies source wave 1 by the value / 16 and clips it at full scale";
    case WaveEffectType::Lowpass:
      return "a resonant low-pass filter over source wave 1, running on from tick to tick";
    case WaveEffectType::Highpass:
      return "a resonant high-pass filter over source wave 1, running on from tick to tick";
    case WaveEffectType::Bandpass:
      return "a resonant band-pass filter over source wave 1, running on from tick to tick";
    case WaveEffectType::MetalNoise:
      return "fills the destination wave with new noise on every tick";
    case WaveEffectType::Squash:
      return "reads source wave 1 faster or slower (fine + 256 × coarse per point; 256 is as it is), "
             "squeezing or stretching it";
  }
  // As in CommandText, reached only for a value outside the enumerators.
  return {};
}

std::string Variable(std::string_view label) {
  // The dash is returned as an HTML entity without escaping, which would turn its "&" into
  // "&amp;"; every other label is escaped.
  return label == "Not Used" ? "&mdash;" : EscapeHtml(label);
}

// The key of a US keyboard that gives a virtual-key code; empty for none.
std::string KeyLabel(int vk) {
  // Virtual-key codes of letters and digits equal their uppercase ASCII characters, so they are
  // returned as they are; the punctuation keys below are listed one by one.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
  switch (vk) {
    case 0xBA:
      return ";";
    case 0xBB:
      return "=";
    case 0xBC:
      return ",";
    case 0xBD:
      return "-";
    case 0xBE:
      return ".";
    case 0xBF:
      return "/";
    case 0xC0:
      return "`";
    case 0xDB:
      return "[";
    case 0xDC:
      return "\\";
    case 0xDD:
      return "]";
    case 0xDE:
      return "'";
    // Any other code gives no label, and NoteKeysTable then leaves that key out even if it plays a
    // note.
    default:
      return {};
  }
}

// Indexed by offset % 12, so the lowest key's note is named C.
constexpr const char* kSemitoneNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

// Only "&", "<" and ">" are replaced and quotes pass through unchanged; every use in this file
// puts the result between tags, not into an attribute value.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        // Every other byte, including those of multi-byte UTF-8 sequences, is copied unchanged.
        out += c;
    }
  }
  return out;
}

// The header row and each command row end in a newline, so the page source keeps one row per line.
std::string PatternCommandsTable() {
  std::ostringstream out;
  out << "<table id=\"command-table\">\n<tr><th>Nr</th><th>Command</th><th>The parameter p</th>"
         "<th>Largest p</th></tr>\n";
  // Row numbers are the indexes into kPatternCommands, so the table follows its order.
  for (int n = 0; n < kPatternCommandCount; ++n) {
    const PatternCommandInfo& c = kPatternCommands[size_t(n)];
    out << "<tr><td class=\"num\">" << n << "</td><td><code>" << EscapeHtml(c.name) << "</code></td><td>"
        << EscapeHtml(CommandText(c)) << "</td><td class=\"num\">"
        << (c.limit >= 0 ? std::to_string(c.limit) : std::string("255")) << "</td></tr>\n";
  }
  out << "</table>\n";
  return out.str();
}

std::string WaveEffectsTable() {
  std::ostringstream out;
  out << "<table id=\"effect-table\">\n<tr><th>Nr</th><th>Effect</th><th>What it does</th><th>Variable 1</th>"
         "<th>Variable 2</th></tr>\n";
  // Type 0 gets no row but the sentence after the table. Each row's text comes from casting its
  // index to WaveEffectType, so the enum's values must match the order of kWaveEffectTypes.
  for (int n = 1; n < kWaveEffectTypeCount; ++n) {
    const WaveEffectTypeInfo& t = kWaveEffectTypes[size_t(n)];
    out << "<tr><td class=\"num\">" << n << "</td><td><code>" << EscapeHtml(t.name) << "</code></td><td>"
        << EscapeHtml(EffectText(WaveEffectType(n))) << "</td><td>" << Variable(t.variable1) << "</td><td>"
        << Variable(t.variable2) << "</td></tr>\n";
  }
  // The name of type 0 is taken from the table rather than written here.
  out << "</table>\n<p>Type 0, <code>" << EscapeHtml(kWaveEffectTypes[0].name)
      << "</code>, leaves the waves alone.</p>\n";
  return out.str();
}

std::string NoteKeysTable() {
  // Each note of the two and a half octaves, with the keys that play it.
  std::vector<std::vector<std::string>> keysOf;
  // Every code from 0 to 255 is tried; a code is kept only when NoteKeyOffset gives it a note and
  // KeyLabel gives it a printable key.
  for (int vk = 0; vk < 256; ++vk) {
    const int offset = NoteKeyOffset(vk);
    const std::string label = KeyLabel(vk);
    if (offset == kNoNote || label.empty()) continue;
    // The list grows to the highest offset seen. Several keys on one offset are listed in
    // ascending code order.
    if (size_t(offset) >= keysOf.size()) keysOf.resize(size_t(offset) + 1);
    keysOf[size_t(offset)].push_back(label);
  }
  std::ostringstream out;
  out << "<table id=\"note-key-table\">\n<tr><th>Key</th><th>Note</th><th>Semitones above the lowest key</th>"
         "</tr>\n";
  for (size_t offset = 0; offset < keysOf.size(); ++offset) {
    // Offsets that no key reaches are gaps left by resize and give no row; the Semitones column
    // still shows the true offset, so its numbers may skip.
    if (keysOf[offset].empty()) continue;
    out << "<tr><td>";
    for (size_t k = 0; k < keysOf[offset].size(); ++k)
      out << (k ? " " : "") << "<kbd>" << EscapeHtml(keysOf[offset][k]) << "</kbd>";
    // Offsets 0..11 get no suffix, 12..23 "an octave up" and every offset from 24 "two octaves
    // up": offset 14 reads "D, an octave up", offset 26 "D, two octaves up".
    const size_t octaves = offset / 12;
    out << "</td><td>" << kSemitoneNames[offset % 12]
        << (octaves == 0   ? ""
            : octaves == 1 ? ", an octave up"
                           : ", two octaves up")
        << "</td>"
        << "<td class=\"num\">" << offset << "</td></tr>\n";
  }
  out << "</table>\n";
  return out.str();
}

std::string FileTypesTable() {
  std::ostringstream out;
  out << "<table id=\"file-type-table\">\n<tr><th>Extension</th><th>Name</th><th>Holds</th><th>Used by</th>"
         "<th>Type on the desktop</th></tr>\n";
  // One row per entry of kFileTypes, in its order; the MIME type goes in the last column.
  for (const FileTypeInfo& t : kFileTypes)
    out << "<tr><td><code>" << EscapeHtml(t.extension) << "</code></td><td>" << EscapeHtml(t.name)
        << "</td><td>" << EscapeHtml(t.holds) << "</td><td>" << EscapeHtml(t.access) << "</td><td><code>"
        << EscapeHtml(t.mimeType) << "</code></td></tr>\n";
  out << "</table>\n";
  return out.str();
}

// One heading and one preformatted block per help, in the order given; make_manual passes sonimox,
// then sonimox-cli, then each of its commands.
std::string CommandLineSection(const std::vector<ProgramHelp>& helps) {
  std::ostringstream out;
  for (const ProgramHelp& h : helps)
    out << "<h3><code>" << EscapeHtml(h.invocation) << "</code></h3>\n<pre>" << EscapeHtml(h.text)
        << "</pre>\n";
  return out.str();
}

}  // namespace sonimox::manual
