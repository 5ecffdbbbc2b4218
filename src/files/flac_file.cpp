// FLAC through libsndfile's virtual input and output: the encoder writes, seeks back to its header
// and writes again, all through AtomicFileWriter::WriteAt.
#include "files/flac_file.h"

#include <sndfile.h>

#include <algorithm>

namespace sonimox {

// The state behind libsndfile's virtual I/O callbacks for one writer: position is where the next
// write lands and length is the highest byte written. failed latches the first failed WriteAt, so
// every later write, and Open, Write and Close, report failure.
struct FlacWriter::Stream {
  AtomicFileWriter& file;
  SNDFILE* sf = nullptr;
  sf_count_t position = 0;
  sf_count_t length = 0;
  bool failed = false;

  static Stream& Of(void* data) { return *static_cast<Stream*>(data); }
  static sf_count_t Length(void* data) { return Of(data).length; }
  // Seeks past the end are allowed; only a negative position is refused, with -1.
  static sf_count_t Seek(sf_count_t offset, int whence, void* data) {
    Stream& s = Of(data);
    const sf_count_t base = whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.length : 0;
    if (base + offset < 0) return -1;
    s.position = base + offset;
    return s.position;
  }
  static sf_count_t Read(void*, sf_count_t, void*) { return 0; }  // the encoder only writes
  // Writes at the current position, so when the encoder seeks back and rewrites its header the
  // length stays put: 1000 bytes written, then 42 written again at 0, keeps a length of 1000.
  static sf_count_t Write(const void* ptr, sf_count_t count, void* data) {
    Stream& s = Of(data);
    if (s.failed || !s.file.WriteAt(uint64_t(s.position), static_cast<const uint8_t*>(ptr), size_t(count))) {
      s.failed = true;
      return 0;
    }
    s.position += count;
    s.length = std::max(s.length, s.position);
    return count;
  }
  static sf_count_t Tell(void* data) { return Of(data).position; }
};

FlacWriter::FlacWriter(AtomicFileWriter& file) : stream_(std::make_unique<Stream>(Stream{file})) {}

// Closes a stream that Close did not close, ignoring the result.
FlacWriter::~FlacWriter() {
  if (stream_->sf != nullptr) sf_close(stream_->sf);
}

bool FlacWriter::Open() {
  // One callback table serves every writer; each stream's own state arrives through the user data
  // pointer.
  static SF_VIRTUAL_IO io{&Stream::Length, &Stream::Seek, &Stream::Read, &Stream::Write, &Stream::Tell};
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  stream_->sf = sf_open_virtual(&io, SFM_WRITE, &info, stream_.get());
  return stream_->sf != nullptr && !stream_->failed;
}

bool FlacWriter::Write(const int16_t* samples, size_t frames) {
  if (stream_->sf == nullptr || stream_->failed) return false;
  const sf_count_t n = sf_writef_short(stream_->sf, samples, sf_count_t(frames));
  return n == sf_count_t(frames) && !stream_->failed;
}

bool FlacWriter::Close() {
  if (stream_->sf == nullptr) return false;
  // The encoder finishes its header during sf_close, so a write failure there shows up here.
  const int closed = sf_close(stream_->sf);
  stream_->sf = nullptr;
  return closed == 0 && !stream_->failed;
}

}  // namespace sonimox
