// Rendered audio as FLAC (44100 Hz, 16-bit stereo) through libsndfile, written into an
// AtomicFileWriter, so that a failed render leaves no file, as for WAV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/atomic_file.h"

namespace sonimox {

class FlacWriter {
 public:
  // The file must be open.
  explicit FlacWriter(AtomicFileWriter& file);
  ~FlacWriter();
  FlacWriter(const FlacWriter&) = delete;
  FlacWriter& operator=(const FlacWriter&) = delete;

  // Starts the stream; false when the encoder cannot start or its first bytes cannot be written.
  bool Open();
  // Encodes interleaved stereo frames (2 x frames samples).
  bool Write(const int16_t* samples, size_t frames);
  // Ends the stream: the encoder writes its last frames and the stream's length into its header.
  bool Close();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace sonimox
