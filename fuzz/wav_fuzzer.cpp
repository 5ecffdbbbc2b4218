// libFuzzer target: the WAV sample loader on arbitrary file images.
#include <cstdint>
#include <cstdlib>

#include "files/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sonimox;
  Instrument instrument = InstrumentTemplate();
  instrument.sampleData = {1, 2, 3};
  instrument.endPoint = 3;
  const int code = LoadSampleImage(instrument, data, size, "fuzz.wav");
  if (code < kWavOk || code > kWavNot16Bit) std::abort();
  if (code == kWavOk) {
    // What loaded must save and load back to the same frames.
    const std::vector<uint8_t> saved = WaveFileBytes(instrument.sampleData);
    Instrument back = InstrumentTemplate();
    if (LoadSampleImage(back, saved.data(), saved.size(), "back.wav") != kWavOk ||
        back.sampleData != instrument.sampleData || instrument.endPoint != instrument.SampleFrames())
      std::abort();
  } else if (instrument.SampleFrames() != 3 || instrument.endPoint != 3) {
    std::abort();  // a refused file leaves the Instrument as it was
  }
  return 0;
}
