// The pattern file (.smp): save a pattern, read one.
#include "files/pattern_file.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "files/atomic_file.h"
#include "files/byte_io.h"
#include "model/record_layout.h"

namespace sonimox {

namespace cell = record::cell;

// Each row is five bytes (note, param, instrument, bend speed and command), followed by the name
// up to its first zero byte and one closing zero.
std::vector<uint8_t> PatternFileImage(const Song& song, int pattern) {
  ByteWriter w;
  for (int row = 0; row < kPatternRows; ++row) {
    const PatternCell& c = song.Cell(pattern, row);
    w.U8(c.note);
    w.U8(c.param);
    w.U8(c.instrument);
    w.I8(c.bendSpeed);
    w.U8(c.command);
  }
  const std::string& name = song.patternNames[size_t(pattern)];
  // find gives npos for a name without a zero byte, so min then writes the whole string.
  w.Bytes(name.data(), std::min(name.size(), name.find('\0')));
  w.U8(0);
  return std::move(w.Buffer());
}

// The pattern must have a name and all its rows in the cell list; otherwise kPatternCannotSave is
// returned before any file is touched.
PatternFileCode SavePattern(const Song& song, int pattern, const std::string& path, WriteFailure* failure) {
  if (pattern < 0 || size_t(pattern) >= song.patternNames.size() ||
      song.patterns.size() < size_t(pattern + 1) * kPatternRows)
    return kPatternCannotSave;
  try {
    return WriteFileAtomically(path, PatternFileImage(song, pattern), failure) == FileWriteResult::ok
               ? kPatternOk
               : kPatternCannotSave;
  } catch (const std::bad_alloc&) {
    NoteWriteFailure(failure, path, ENOMEM);
    return kPatternCannotSave;
  }
}

PatternFileCode ReadPatternImage(const uint8_t* data, size_t size, std::vector<PatternCell>& cells,
                                 std::string& name) {
  // At least one byte must follow the cells; an image holding exactly the cells alone is not
  // valid.
  if (size <= cell::kPatternSize) return kPatternNotValid;
  cells.resize(kPatternRows);
  for (int row = 0; row < kPatternRows; ++row) {
    // Fields are read at the record layout's offsets within each cell::kSize-byte cell.
    const uint8_t* c = data + size_t(row) * cell::kSize;
    PatternCell& out = cells[size_t(row)];
    out.note = c[cell::kNote];
    out.param = c[cell::kParam];
    out.instrument = c[cell::kInstrument];
    out.bendSpeed = static_cast<int8_t>(c[cell::kBendSpeed]);
    out.command = c[cell::kCommand];
  }
  // The name's last byte is forced to zero: a name stored without its zero loses its last character.
  const char* first = reinterpret_cast<const char*>(data + cell::kPatternSize);
  const char* last = reinterpret_cast<const char*>(data + size - 1);
  // The search stops before the last byte, so with a single byte after the cells the name is
  // empty.
  name.assign(first, std::find(first, last, '\0'));
  return kPatternOk;
}

// Reads into locals and moves them out only on success, so cells and name are untouched on every
// failure. A file that cannot be read whole, including one that is too large, gives
// kPatternCannotLoad.
PatternFileCode ReadPatternFile(const std::string& path, std::vector<PatternCell>& cells, std::string& name) {
  try {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, bytes, kMaxPatternFileBytes) != FileReadResult::ok) return kPatternCannotLoad;
    std::vector<PatternCell> readCells;
    std::string readName;
    const PatternFileCode code = ReadPatternImage(bytes.data(), bytes.size(), readCells, readName);
    if (code != kPatternOk) return code;
    cells = std::move(readCells);
    name = std::move(readName);
    return kPatternOk;
  } catch (const std::bad_alloc&) {
    return kPatternCannotLoad;
  }
}

// kPatternOk and unknown codes give an empty message.
UserMessage PatternFileMessage(PatternFileCode code, const WriteFailure& failure) {
  switch (code) {
    case kPatternCannotSave:
      return NamingFile(Bummer("Couldn't save pattern"), failure);
    case kPatternCannotLoad: return Bummer("Couldn't load pattern");
    case kPatternNotValid: return Bummer("Pattern isn't valid...");
    default: return {};
  }
}

}  // namespace sonimox
