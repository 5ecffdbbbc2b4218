// The instrument file (.smi): one Instrument record with its sample frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_message.h"
#include "model/song.h"

namespace sonimox {

enum InstrumentFileCode : int {
  kInstrumentOk = 0,
  kInstrumentSharedSample = 1,     // save refused: the Instrument plays another one's sample
  kInstrumentCannotSave = 2,       // the file cannot be created or written
  kInstrumentCannotLoad = 3,       // the file cannot be opened or read, or ends early
  kInstrumentWrongVersion = 4,     // the first two bytes are not 1234 or 1235
  kInstrumentNoSampleMemory = 5,   // appended, but without its sample frames
};

// Largest instrument file read.
inline constexpr size_t kMaxInstrumentFileBytes = (size_t(1) << 30) + 8712;

// The file image: the record (version 1235, marker 1 when sample frames follow) and the frames.
std::vector<uint8_t> InstrumentFileImage(const Instrument& in);

// Saves Instrument `index` of the Song. Refused before anything is written when it shares a sample.
InstrumentFileCode SaveInstrument(const Song& song, int index, const std::string& path);

// Parses an instrument file image. Version 1234 records get their old sample fields replaced
// (start 0, loop 0, end frames - 1 when a sample follows). On kInstrumentNoSampleMemory `out`
// holds the Instrument without sample frames.
InstrumentFileCode ReadInstrumentImage(const uint8_t* data, size_t size, Instrument& out);

// Appends the file's Instrument to the Song and makes it current (also on
// kInstrumentNoSampleMemory, without sample frames); on any other failure nothing is added.
// Call with the engine lock held.
InstrumentFileCode LoadInstrument(Song& song, const std::string& path);

FileMessage InstrumentFileMessage(InstrumentFileCode code);

}  // namespace sonimox
