// The waveform file (.smw): 256 signed 16-bit little-endian points.
#include "files/waveform_file.h"

#include <algorithm>

#include "files/atomic_file.h"
#include "files/byte_io.h"
#include "files/records.h"

namespace sonimox {

// Each point is written as two little-endian bytes, in order; 256 points give 512 bytes.
std::vector<uint8_t> WaveformFileImage(const Wave& wave) {
  ByteWriter w;
  for (int16_t point : wave) w.I16LE(point);
  return std::move(w.Buffer());
}

WaveformFileCode SaveWaveform(const Wave& wave, const std::string& path, WriteFailure* failure) {
  return WriteFileAtomically(path, WaveformFileImage(wave), failure) == FileWriteResult::ok
             ? kWaveformOk
             : kWaveformCannotSave;
}

int ApplyWaveformImage(const uint8_t* data, size_t size, Wave& wave) {
  // Only whole points count, capped at kWavePoints: 7 bytes replace 3 points, and any bytes past
  // 512 are ignored.
  const size_t points = std::min<size_t>(size / 2, kWavePoints);
  for (size_t i = 0; i < points; ++i) wave[i] = GetI16(data + 2 * i);
  return static_cast<int>(points);
}

WaveformFileCode ReadWaveformFile(const std::string& path, Wave& wave) {
  std::vector<uint8_t> bytes;
  // At most kWaveformFileBytes are read, so the tail of a longer file is never read.
  const FileReadResult read = ReadFilePrefix(path, bytes, kWaveformFileBytes);
  // A read that failed part way still leaves the points it did read.
  ApplyWaveformImage(bytes.data(), bytes.size(), wave);
  return read == FileReadResult::ok ? kWaveformOk : kWaveformCannotLoad;
}

UserMessage WaveformFileMessage(WaveformFileCode code, const WriteFailure& failure) {
  // kWaveformOk, and any other value not listed, gives an empty message.
  switch (code) {
    case kWaveformCannotSave:
      return NamingFile(Bummer("Couldn't save waveform"), failure);
    case kWaveformCannotLoad: return Bummer("Couldn't load waveform");
    default: return {};
  }
}

}  // namespace sonimox
