// The instrument file (.smi): one Instrument record with its sample frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "model/song.h"
#include "model/user_message.h"

namespace sonimox {

enum InstrumentFileCode : int {
  kInstrumentOk = 0,
  kInstrumentSharedSample = 1,     // save refused: the Instrument plays another one's sample
  kInstrumentCannotSave = 2,       // the file cannot be created or written
  kInstrumentCannotLoad = 3,       // the file cannot be opened or read, or ends early
  kInstrumentWrongVersion = 4,     // the first two bytes are not 1234 or 1235
  kInstrumentNoSampleMemory = 5,   // read, but without its sample frames
};

// Largest instrument file read.
inline constexpr size_t kMaxInstrumentFileBytes = (size_t(1) << 30) + 8712;

// The file image: the record (version 1235, marker 1 when sample frames follow) and the frames.
std::vector<uint8_t> InstrumentFileImage(const Instrument& in);

// Saves Instrument `index` of the Song. Refused before anything is written when it shares a sample.
// The caller holds the engine lock.
// On kInstrumentCannotSave `failure` (when given) names the file and the system's error.
InstrumentFileCode SaveInstrument(const Song& song, int index, const std::string& path,
                                  WriteFailure* failure = nullptr);

// Parses an instrument file image. Version 1234 records get their old sample fields replaced
// (start 0, loop 0, end frames - 1 when a sample follows). On kInstrumentNoSampleMemory `out`
// holds the Instrument without sample frames.
InstrumentFileCode ReadInstrumentImage(const uint8_t* data, size_t size, Instrument& out);

// Load Instr's file work: reads the instrument file at `path` into `out` (also on
// kInstrumentNoSampleMemory, then without sample frames); on any other failure `out` is left as it
// was. Appending it to the Song is AddLoadedInstrument's.
InstrumentFileCode ReadInstrumentFile(const std::string& path, Instrument& out);

// A save failure's message names the file and the reason when `failure` does.
UserMessage InstrumentFileMessage(InstrumentFileCode code, const WriteFailure& failure = {});

}  // namespace sonimox
