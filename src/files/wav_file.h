// WAV sample files: 16-bit mono PCM loaded into an Instrument's own sample, and saved from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "model/song.h"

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
  kWavCannotLoad = 1,      // the file cannot be opened or read
  kWavOutOfMemory = 2,     // no room to read the file
  kWavNotValid = 3,        // no valid chunks, or no frames in the data chunk
  kWavNotMono = 4,         // channel count not 1
  kWavNotPcm = 5,          // format tag not 1
  kWavNot16Bit = 6,        // bits per sample not 16
  kWavNoSampleMemory = 7,  // no room for the copied frames; the Instrument lost its own sample
  kWavCannotSave = 8,      // the file cannot be written
};

// The warning text for a code (caption "Bummer"); empty for kWavOk.
const char* WavResultMessage(int code);
inline constexpr const char* kWavCaption = "Bummer";
// The open and save dialogs of Load Sample and Save Sample.
inline constexpr const char* kWavFileFilter = "Sample (*.wav)|*.wav|All Files (*.*)|*.*||";
inline constexpr const char* kWavDefaultExtension = "wav";

// Checks a file image against the load rules, in order: valid chunks with a non-empty data chunk,
// then one channel, then format tag 1, then 16 bits. On success `chunks` tells where the frames are.
int CheckWaveImage(const uint8_t* image, size_t length, WaveChunks& chunks);

// Loads the frames of a checked image into the Instrument's own buffer (ending any sharing) and
// resets its points and loop flags; `sampleName` = name cut to 191 characters. The Instrument is
// unchanged when the image is refused.
int LoadSampleImage(Instrument& instrument, const uint8_t* image, size_t length, const std::string& name);

// Load Sample of the sample editor: reads `path` into Instrument `instrument` of the engine's Song
// under the engine lock, names the sample by the file's full path and resets the channels.
// The caller silences the output (ClearAudio) and rebuilds its sharing list.
int LoadSampleFile(PlaybackEngine& engine, int instrument, const std::string& path);

// The 44-byte header (44100 Hz, mono, 16 bits) and the frames, little-endian.
std::vector<uint8_t> WaveFileBytes(const std::vector<int16_t>& frames);

// Save Sample: writes the frames the Instrument plays (its shared source's when it shares one)
// under the engine lock. A failed write leaves any old file as it was.
int SaveSampleFile(PlaybackEngine& engine, int instrument, const std::string& path);

}  // namespace sonimox
