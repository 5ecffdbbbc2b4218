// The instrument file (.smi): save, and read with the version 1234 conversion.
#include "files/instrument_file.h"

#include <cerrno>
#include <new>

#include "files/atomic_file.h"
#include "files/byte_io.h"
#include "files/records.h"
#include "model/record_layout.h"

namespace sonimox {

namespace ins = record::instrument;

// The image holds the record, then the sample frames as WriteSampleFrames lays them out.
std::vector<uint8_t> InstrumentFileImage(const Instrument& in) {
  ByteWriter w;
  // The record is always in this version's layout, whatever version it was read from.
  WriteInstrumentRecord(w, in, kInstrumentVersion);
  WriteSampleFrames(w, in);
  return std::move(w.Buffer());
}

InstrumentFileCode SaveInstrument(const Song& song, int index, const std::string& path,
                                  WriteFailure* failure) {
  // An index outside the Instrument list gives kInstrumentCannotSave before any file is touched.
  if (index < 0 || size_t(index) >= song.instruments.size()) return kInstrumentCannotSave;
  const Instrument& in = *song.instruments[size_t(index)];
  if (in.sharedSample != 0) return kInstrumentSharedSample;
  try {
    // The whole image is built before WriteFileAtomically is called, so an allocation failure is
    // reported as ENOMEM through failure without that call being made.
    return WriteFileAtomically(path, InstrumentFileImage(in), failure) == FileWriteResult::ok
               ? kInstrumentOk
               : kInstrumentCannotSave;
  } catch (const std::bad_alloc&) {
    NoteWriteFailure(failure, path, ENOMEM);
    return kInstrumentCannotSave;
  }
}

InstrumentFileCode ReadInstrumentImage(const uint8_t* data, size_t size, Instrument& out) {
  // The version is judged before the full record length, so a short file of another version
  // reports kInstrumentWrongVersion.
  if (size < 2) return kInstrumentCannotLoad;
  const int16_t version = GetI16(data);
  if (version != kInstrumentVersion && version != kOldInstrumentVersion) return kInstrumentWrongVersion;
  if (size < ins::kSize) return kInstrumentCannotLoad;
  Instrument in;
  const InstrumentRecordInfo info = ReadInstrumentRecord(data, in);
  const bool hasSample = info.sampleMarker != 0;
  // A marked sample must be a nonnegative, even byte count that fits after the record: 1000 bytes
  // are 500 frames.
  if (hasSample && (info.sampleSize < 0 || info.sampleSize % 2 != 0 || size_t(info.sampleSize) > size - ins::kSize))
    return kInstrumentCannotLoad;
  if (version == kOldInstrumentVersion) {
    ClearOldSampleFields(in);
    // The old version's end point becomes the last frame: 1000 sample bytes give 499.
    if (hasSample) in.endPoint = info.sampleSize / 2 - 1;
    in.version = kInstrumentVersion;  // now in this version's layout; saved again as such
  }
  InstrumentFileCode code = kInstrumentOk;
  if (hasSample) {
    try {
      ReadSampleFrames(data + ins::kSize, size_t(info.sampleSize) / 2, in);
    } catch (const std::bad_alloc&) {
      // The Instrument is still delivered, without frames, with code 5.
      in.sampleData = {};
      code = kInstrumentNoSampleMemory;
    }
  }
  // out changes only here, so every earlier failure leaves it as it was.
  out = std::move(in);
  return code;
}

InstrumentFileCode ReadInstrumentFile(const std::string& path, Instrument& out) {
  try {
    std::vector<uint8_t> bytes;
    const FileReadResult read = ReadWholeFile(path, bytes, kMaxInstrumentFileBytes);
    // A file past kMaxInstrumentFileBytes is never loaded; only its first two bytes are read to
    // choose its code.
    if (read == FileReadResult::tooLarge) {
      // The version is judged first, as for any file.
      if (ReadFilePrefix(path, bytes, 2) != FileReadResult::ok || bytes.size() < 2) return kInstrumentCannotLoad;
      const int16_t version = GetI16(bytes.data());
      return version != kInstrumentVersion && version != kOldInstrumentVersion ? kInstrumentWrongVersion
                                                                                 : kInstrumentCannotLoad;
    }
    if (read != FileReadResult::ok) return kInstrumentCannotLoad;
    return ReadInstrumentImage(bytes.data(), bytes.size(), out);
  } catch (const std::bad_alloc&) {
    return kInstrumentCannotLoad;
  }
}

// The shared-sample refusal uses the confirm caption instead of a Bummer; kInstrumentOk and
// unknown codes give an empty message.
UserMessage InstrumentFileMessage(InstrumentFileCode code, const WriteFailure& failure) {
  switch (code) {
    case kInstrumentSharedSample:
      return {kConfirmCaption,
              "This instrument uses shared sample data so I can't save the instrument.\nYou can only save these "
              "instruments by saving the total song!",
              MessageIcon::warning};
    case kInstrumentCannotSave:
      return NamingFile(Bummer("Couldn't save instrument"), failure);
    case kInstrumentCannotLoad: return Bummer("Couldn't load instrument");
    case kInstrumentWrongVersion:
      return Bummer(
          "The instrument isn't saved with a compatible version of Sonimox or is not saved with Sonimox at all");
    case kInstrumentNoSampleMemory: return Bummer("Couldn't allocate memory for the sampledata");
    default: return {};
  }
}

}  // namespace sonimox
