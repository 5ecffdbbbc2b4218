// Fuzzes the instrument file parser; an accepted Instrument must write back to an image it reads the same.
#include <cstdlib>

#include "files/instrument_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sonimox::Instrument in;
  if (sonimox::ReadInstrumentImage(data, size, in) != sonimox::kInstrumentOk) return 0;
  const std::vector<uint8_t> image = sonimox::InstrumentFileImage(in);
  sonimox::Instrument again;
  if (sonimox::ReadInstrumentImage(image.data(), image.size(), again) != sonimox::kInstrumentOk) std::abort();
  if (sonimox::InstrumentFileImage(again) != image) std::abort();
  return 0;
}
