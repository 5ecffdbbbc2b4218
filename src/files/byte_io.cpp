// Bounded byte reading, byte writing and whole-file reads.
#include "files/byte_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sonimox {

// Seeking to exactly size_ is allowed and leaves Remaining() at 0. Any larger offset fails and
// keeps the old position.
bool ByteReader::Seek(size_t offset) {
  if (offset > size_) return false;
  pos_ = offset;
  return true;
}

// Has(n) compares against Remaining(), so the check cannot overflow for any huge n.
bool ByteReader::Skip(size_t n) {
  if (!Has(n)) return false;
  pos_ += n;
  return true;
}

// The pointer points into the caller's buffer and stays valid only as long as that buffer does.
// The position advances only on success.
const uint8_t* ByteReader::Take(size_t n) {
  if (!Has(n)) return nullptr;
  const uint8_t* p = data_ + pos_;
  pos_ += n;
  return p;
}

bool ByteReader::Bytes(void* out, size_t n) {
  const uint8_t* p = Take(n);
  if (!p) return false;
  // With n equal to 0, memcpy is never reached, so an empty read may pass a null out.
  if (n) std::memcpy(out, p, n);
  return true;
}

bool ByteReader::U8(uint8_t& v) {
  const uint8_t* p = Take(1);
  if (!p) return false;
  v = p[0];
  return true;
}

bool ByteReader::I8(int8_t& v) {
  uint8_t u;
  if (!U8(u)) return false;
  v = static_cast<int8_t>(u);
  return true;
}

bool ByteReader::U16LE(uint16_t& v) {
  const uint8_t* p = Take(2);
  if (!p) return false;
  // Little-endian: the bytes 0x34 0x12 give 0x1234.
  v = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return true;
}

bool ByteReader::I16LE(int16_t& v) {
  uint16_t u;
  if (!U16LE(u)) return false;
  // The cast reinterprets the bits, so the bytes 0xFF 0xFF give -1.
  v = static_cast<int16_t>(u);
  return true;
}

bool ByteReader::U32LE(uint32_t& v) {
  const uint8_t* p = Take(4);
  if (!p) return false;
  v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  return true;
}

bool ByteReader::I32LE(int32_t& v) {
  uint32_t u;
  if (!U32LE(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool ByteReader::U16BE(uint16_t& v) {
  const uint8_t* p = Take(2);
  if (!p) return false;
  // Big-endian: the bytes 0x12 0x34 give 0x1234.
  v = static_cast<uint16_t>((p[0] << 8) | p[1]);
  return true;
}

bool ByteReader::I16BE(int16_t& v) {
  uint16_t u;
  if (!U16BE(u)) return false;
  v = static_cast<int16_t>(u);
  return true;
}

bool ByteReader::U32BE(uint32_t& v) {
  const uint8_t* p = Take(4);
  if (!p) return false;
  v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  return true;
}

bool ByteReader::I32BE(int32_t& v) {
  uint32_t u;
  if (!U32BE(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

void ByteWriter::U16LE(uint16_t v) {
  // The low byte goes first, matching U16LE on the reader.
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32LE(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::Bytes(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + n);
}

void ByteWriter::PatchU32LE(size_t offset, uint32_t v) {
  // at() throws std::out_of_range when any of the four bytes lies past what was written. The
  // buffer never grows here.
  for (size_t i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

namespace {

// Shared by both public reads. Only regular files are read, so a directory or device gives
// cannotOpen. The size comes from fstat before any allocation. In prefix mode a larger file is
// capped at maxBytes instead of being refused.
FileReadResult ReadFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes, bool prefix) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileReadResult::cannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileReadResult::cannotOpen;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > maxBytes) {
    if (!prefix) {
      ::close(fd);
      return FileReadResult::tooLarge;
    }
    size = maxBytes;
  }
  out.resize(static_cast<size_t>(size));
  size_t done = 0;
  bool failed = false;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    // An interrupted read is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    // End of file (0) or an error stops the loop. After an error, out keeps the bytes read so far,
    // but the result is readError.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(done);  // a file that shrank while being read gives what was there
  return failed ? FileReadResult::readError : FileReadResult::ok;
}

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
  return ReadFile(path, out, maxBytes, false);
}

FileReadResult ReadFilePrefix(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
  return ReadFile(path, out, maxBytes, true);
}

}  // namespace sonimox
