// Sample files: a mono 16-bit PCM WAV at 44100 Hz read frame for frame into an Instrument's own
// sample, every other form converted to it (files/sample_decode.h), and the frames an Instrument
// plays saved as a mono 16-bit PCM WAV at 44100 Hz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "model/song.h"
#include "model/user_message.h"

namespace sonimox {

// Where FindWaveChunks found the two chunks that count, as offsets into the file image.
struct WaveChunks {
  size_t fmtOffset = 0;  // first byte of the "fmt " chunk's contents
  uint32_t fmtSize = 0;
  size_t dataOffset = 0;  // first byte of the "data" chunk's contents
  uint32_t dataSize = 0;
};

// Walks the chunks of a RIFF/WAVE image from offset 12 up to 8 + the RIFF size, stopping as soon
// as the first "fmt " and the first "data" chunk are known. Fails when the image does not start
// with "RIFF" .. "WAVE", when a "fmt " chunk shorter than 14 bytes is met, when a chunk would run
// past the end of the image, or when the walk ends without both chunks.
bool FindWaveChunks(const uint8_t* image, size_t length, WaveChunks& out);

// Result codes of loading and saving a sample; 0 is success.
enum WavResult : int {
  kWavOk = 0,
  kWavCannotLoad = 1,   // the file cannot be opened or read
  kWavOutOfMemory = 2,  // no room to read the file
  kWavNotValid = 3,     // no valid chunks, or no frames in the data chunk
  kWavNotMono = 4,      // channel count not 1
  kWavNotPcm = 5,       // format tag not 1
  kWavNot16Bit = 6,     // bits per sample not 16
  kWavNoSampleMemory =
      7,                // no room for the copied frames: the Instrument is left without a sample of its own
  kWavCannotSave = 8,   // the file cannot be written
  kWavNotReadable = 9,  // no sound file libsndfile can decode, or one too long for a sample
};

// The warning for a code ("Bummer"); empty for kWavOk. A save failure's message names the file
// and the reason when `failure` does.
UserMessage WavResultMessage(int code, const WriteFailure& failure = {});
// The open and save dialogs of Load Sample and Save Sample.
inline constexpr const char* kSampleOpenFilter =
    "Samples (*.wav *.aif *.aiff *.aifc *.flac *.ogg *.oga)|*.wav;*.aif;*.aiff;*.aifc;*.flac;*.ogg;*.oga|"
    "All Files (*.*)|*.*||";
inline constexpr const char* kWavFileFilter = "Sample (*.wav)|*.wav|All Files (*.*)|*.*||";
inline constexpr const char* kWavDefaultExtension = "wav";
// Whether a file's name ends in one of the extensions of kSampleOpenFilter (in any case).
bool IsSampleFileName(const std::string& path);

// Checks a file image against the load rules, in order: valid chunks with a non-empty data chunk,
// then one channel, then format tag 1, then 16 bits. On success `chunks` tells where the frames are.
int CheckWaveImage(const uint8_t* image, size_t length, WaveChunks& chunks);

// Decodes the frames of an image that passes CheckWaveImage (an odd last byte is dropped). On a
// refusal `frames` is left as it was; on kWavNoSampleMemory it is empty.
int ReadSampleImage(const uint8_t* image, size_t length, std::vector<int16_t>& frames);

// What Load Sample puts into the Instrument: the frames, and the file's full path as the sample's
// name, in the Song's 8-bit text (the Instrument's name field keeps its first 191 characters).
struct LoadedSample {
  std::vector<int16_t> frames;
  std::string name;
  // What was converted ("stereo 48000 Hz 24-bit"); empty when the file was a mono 16-bit PCM WAV
  // at 44100 Hz (or one that names no rate), whose frames are taken as they are.
  std::string form;
  std::string problem;  // why a file was refused, when there is more to say than the code
};

// Load Sample's file work on a file image: the plain form frame for frame, every other form
// through DecodeSampleImage. Fills frames, form and problem.
int ReadSampleBytes(const uint8_t* image, size_t length, LoadedSample& out);
// Load Sample's file work: reads and decodes `path`. On a refusal the frames are left as they were.
int ReadSampleFile(const std::string& path, LoadedSample& out);
// The warning for a load code: the code's text, then the file and the problem.
UserMessage SampleLoadMessage(int code, const std::string& path, const std::string& problem);
// The help bar's line after a converted sample was loaded, from LoadedSample::form.
std::string SampleConvertedText(const std::string& form);

// The 44-byte header (44100 Hz, mono, 16 bits) and the frames, little-endian.
std::vector<uint8_t> WaveFileBytes(const std::vector<int16_t>& frames);

// Save Sample: writes the frames Instrument `instrument` plays (its shared source's when it shares
// one); the caller holds the engine lock. A failed write leaves any old file as it was.
// On kWavCannotSave `failure` (when given) names the file and the system's error.
int SaveSampleFile(const Song& song, int instrument, const std::string& path,
                   WriteFailure* failure = nullptr);

}  // namespace sonimox
