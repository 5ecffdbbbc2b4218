// The Instrument record (8712 bytes) as the song and instrument files store it, shared by both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/byte_io.h"
#include "model/record_layout.h"
#include "model/song.h"

namespace sonimox {

// What a stored Instrument record says about the sample bytes that follow it.
struct InstrumentRecordInfo {
  int16_t version = 0;
  uint32_t sampleMarker = 0;  // nonzero: sampleSize bytes of frames follow the record
  int32_t sampleSize = 0;     // bytes
};

// Fills every field of `out` from the first record::instrument::kSize bytes at `record`, except
// the sample frames (left empty). Reserved and padding bytes are kept as stored.
InstrumentRecordInfo ReadInstrumentRecord(const uint8_t* record, Instrument& out);

// Appends the 8712-byte record: presence marker 1 and sampleSize when the Instrument has sample
// data, 0 and 0 otherwise. `version` is written in the version field.
void WriteInstrumentRecord(ByteWriter& w, const Instrument& in, int16_t version);

// Appends the sample frames, little-endian.
void WriteSampleFrames(ByteWriter& w, const Instrument& in);

// Reads `frames` little-endian frames into the Instrument's sample buffer. The caller has
// checked that 2 x frames bytes remain.
void ReadSampleFrames(const uint8_t* bytes, size_t frames, Instrument& in);

// The old sample layout of a record (bytes 444..511 meaningless): clears those fields.
void ClearOldSampleFields(Instrument& in);

// Little-endian access to fixed offsets of a record image.
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0] | (p[1] << 8))); }
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

}  // namespace sonimox
