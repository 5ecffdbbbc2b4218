// The Instrument record codec shared by the song file and the instrument file.
#include "files/records.h"

#include <cstring>

namespace sonimox {

namespace rec = record::instrument;
namespace fx = record::effect_slot;

namespace {

// Copies the field's whole storage, sizeof(field) bytes, unchanged, so name, reserved and padding
// arrays keep every byte as stored, including any bytes after a zero; `p` must have that many
// bytes readable.
template <typename Array>
void GetBytes(const uint8_t* p, Array& field) {
  std::memcpy(field.data(), p, sizeof(field));
}

// Writes the field's full storage byte for byte, the mirror of GetBytes, so a record read and
// written back keeps its reserved and padding bytes.
template <typename Array>
void PutBytes(uint8_t* p, const Array& field) {
  std::memcpy(p, field.data(), sizeof(field));
}

}  // namespace

// Reads each field from its fixed offset in record::instrument, little-endian. The version is both
// returned and stored on the Instrument. The sample marker and size only go into the result,
// because the frames come after the record and the caller must check and take those bytes itself.
InstrumentRecordInfo ReadInstrumentRecord(const uint8_t* r, Instrument& in) {
  InstrumentRecordInfo info;
  info.version = GetI16(r + rec::kVersion);
  in.version = info.version;
  GetBytes(r + rec::kName, in.name);
  in.waveform = GetI16(r + rec::kWaveform);
  in.wavelength = GetI16(r + rec::kWavelength);
  in.masterVolume = GetI16(r + rec::kMasterVolume);
  in.amWave = GetI16(r + rec::kAmWave);
  in.amSpd = GetI16(r + rec::kAmSpd);
  in.amLoopPoint = GetI16(r + rec::kAmLoopPoint);
  in.finetune = GetI16(r + rec::kFinetune);
  in.fmWave = GetI16(r + rec::kFmWave);
  in.fmSpd = GetI16(r + rec::kFmSpd);
  in.fmLoopPoint = GetI16(r + rec::kFmLoopPoint);
  in.fmDelay = GetI16(r + rec::kFmDelay);
  in.arpeggio = GetI16(r + rec::kArpeggio);
  GetBytes(r + rec::kResetWave, in.resetWave);
  in.panWave = GetI16(r + rec::kPanWave);
  in.panSpd = GetI16(r + rec::kPanSpd);
  in.panLoopPoint = GetI16(r + rec::kPanLoopPoint);
  GetBytes(r + rec::kReserved1, in.reserved1);
  // Slot s starts fx::kSize bytes after slot s-1. For example, slot 2 starts at rec::kEffects + 2
  // * fx::kSize. oscSelect and resetEffect are single bytes; the rest of the slot is 32-bit
  // values.
  for (int s = 0; s < kEffectSlots; ++s) {
    const uint8_t* e = r + rec::kEffects + size_t(s) * fx::kSize;
    EffectSlot& slot = in.effects[size_t(s)];
    slot.destWave = GetI32(e + fx::kDestWave);
    slot.srcWave1 = GetI32(e + fx::kSrcWave1);
    slot.srcWave2 = GetI32(e + fx::kSrcWave2);
    slot.oscWave = GetI32(e + fx::kOscWave);
    slot.variable1 = GetI32(e + fx::kVariable1);
    slot.variable2 = GetI32(e + fx::kVariable2);
    slot.fxSpeed = GetI32(e + fx::kFxSpeed);
    slot.oscSpeed = GetI32(e + fx::kOscSpeed);
    slot.type = GetI32(e + fx::kType);
    slot.oscSelect = e[fx::kOscSelect];
    slot.resetEffect = e[fx::kResetEffect];
    GetBytes(e + fx::kPadding, slot.padding);
  }
  GetBytes(r + rec::kSampleName, in.sampleName);
  GetBytes(r + rec::kReserved2, in.reserved2);
  in.sharedSample = GetI16(r + rec::kSharedSample);
  in.loopFlg = GetI16(r + rec::kLoopFlg);
  in.bidirLoopFlg = GetI16(r + rec::kBidirLoopFlg);
  in.startPoint = GetI32(r + rec::kStartPoint);
  in.loopPoint = GetI32(r + rec::kLoopPoint);
  in.endPoint = GetI32(r + rec::kEndPoint);
  info.sampleMarker = GetU32(r + rec::kSampleData);
  info.sampleSize = GetI32(r + rec::kSampleSize);
  // Waves are stored one after another, rec::kWaveBytes apart, with two bytes per point. Point i
  // of wave w sits at rec::kWaves + w * rec::kWaveBytes + 2 * i.
  for (int w = 0; w < kWaves; ++w)
    for (int i = 0; i < kWavePoints; ++i)
      in.waves[size_t(w)][size_t(i)] = GetI16(r + rec::kWaves + size_t(w) * rec::kWaveBytes + size_t(i) * 2);
  // The record itself holds no frames, so any frames left in a reused Instrument are dropped.
  // Frames come only from ReadSampleFrames.
  in.sampleData.clear();
  return info;
}

// Builds the record in a zeroed buffer and appends it in one call, so the writer only ever grows
// by whole records. Any byte that no field covers is written as zero.
void WriteInstrumentRecord(ByteWriter& w, const Instrument& in, int16_t version) {
  uint8_t r[rec::kSize] = {};
  PutI16(r + rec::kVersion, version);
  PutBytes(r + rec::kName, in.name);
  PutI16(r + rec::kWaveform, in.waveform);
  PutI16(r + rec::kWavelength, in.wavelength);
  PutI16(r + rec::kMasterVolume, in.masterVolume);
  PutI16(r + rec::kAmWave, in.amWave);
  PutI16(r + rec::kAmSpd, in.amSpd);
  PutI16(r + rec::kAmLoopPoint, in.amLoopPoint);
  PutI16(r + rec::kFinetune, in.finetune);
  PutI16(r + rec::kFmWave, in.fmWave);
  PutI16(r + rec::kFmSpd, in.fmSpd);
  PutI16(r + rec::kFmLoopPoint, in.fmLoopPoint);
  PutI16(r + rec::kFmDelay, in.fmDelay);
  PutI16(r + rec::kArpeggio, in.arpeggio);
  PutBytes(r + rec::kResetWave, in.resetWave);
  PutI16(r + rec::kPanWave, in.panWave);
  PutI16(r + rec::kPanSpd, in.panSpd);
  PutI16(r + rec::kPanLoopPoint, in.panLoopPoint);
  PutBytes(r + rec::kReserved1, in.reserved1);
  for (int s = 0; s < kEffectSlots; ++s) {
    uint8_t* e = r + rec::kEffects + size_t(s) * fx::kSize;
    const EffectSlot& slot = in.effects[size_t(s)];
    PutI32(e + fx::kDestWave, slot.destWave);
    PutI32(e + fx::kSrcWave1, slot.srcWave1);
    PutI32(e + fx::kSrcWave2, slot.srcWave2);
    PutI32(e + fx::kOscWave, slot.oscWave);
    PutI32(e + fx::kVariable1, slot.variable1);
    PutI32(e + fx::kVariable2, slot.variable2);
    PutI32(e + fx::kFxSpeed, slot.fxSpeed);
    PutI32(e + fx::kOscSpeed, slot.oscSpeed);
    PutI32(e + fx::kType, slot.type);
    e[fx::kOscSelect] = slot.oscSelect;
    e[fx::kResetEffect] = slot.resetEffect;
    PutBytes(e + fx::kPadding, slot.padding);
  }
  PutBytes(r + rec::kSampleName, in.sampleName);
  PutBytes(r + rec::kReserved2, in.reserved2);
  PutI16(r + rec::kSharedSample, in.sharedSample);
  PutI16(r + rec::kLoopFlg, in.loopFlg);
  PutI16(r + rec::kBidirLoopFlg, in.bidirLoopFlg);
  PutI32(r + rec::kStartPoint, in.startPoint);
  PutI32(r + rec::kLoopPoint, in.loopPoint);
  PutI32(r + rec::kEndPoint, in.endPoint);
  // Marker and size come from the Instrument's current sample, not from values read earlier. The
  // record therefore agrees with the frames that WriteSampleFrames appends right after it: no
  // sample gives marker 0, size 0 and no frame bytes.
  PutU32(r + rec::kSampleData, in.HasSample() ? 1u : 0u);
  PutI32(r + rec::kSampleSize, in.HasSample() ? in.sampleSize() : 0);
  for (int wv = 0; wv < kWaves; ++wv)
    for (int i = 0; i < kWavePoints; ++i)
      PutI16(r + rec::kWaves + size_t(wv) * rec::kWaveBytes + size_t(i) * 2, in.waves[size_t(wv)][size_t(i)]);
  w.Bytes(r, sizeof(r));
}

// Grows the writer's buffer once, by two bytes per frame, then fills it in place. For example,
// 1000 frames append 2000 bytes, and an empty sample appends nothing.
void WriteSampleFrames(ByteWriter& w, const Instrument& in) {
  std::vector<uint8_t>& out = w.Buffer();
  const size_t at = out.size();
  out.resize(at + in.sampleData.size() * 2);
  uint8_t* p = out.data() + at;
  for (int16_t frame : in.sampleData) {
    PutI16(p, frame);
    p += 2;
  }
}

// Resizes and then overwrites every frame, so earlier contents never survive. Zero frames leaves
// the buffer empty.
void ReadSampleFrames(const uint8_t* bytes, size_t frames, Instrument& in) {
  in.sampleData.resize(frames);
  for (size_t i = 0; i < frames; ++i) in.sampleData[i] = GetI16(bytes + 2 * i);
}

// Zeroes reserved2 and the shared-sample, loop and point fields. Old-version values in those bytes
// are then not taken as the current layout; the song loader sets endPoint again afterwards when a
// sample follows.
void ClearOldSampleFields(Instrument& in) {
  in.reserved2.fill(0);
  in.sharedSample = 0;
  in.loopFlg = 0;
  in.bidirLoopFlg = 0;
  in.startPoint = 0;
  in.loopPoint = 0;
  in.endPoint = 0;
}

}  // namespace sonimox
