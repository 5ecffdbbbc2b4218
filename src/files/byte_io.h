// Bounded reading and writing of little- and big-endian byte images, and whole-file reads. Every
// read is checked against the bytes that remain. Files are written by files/atomic_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sonimox {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const std::vector<uint8_t>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

  size_t Position() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return size_ - pos_; }
  bool Has(size_t n) const { return n <= Remaining(); }
  // Moves to an absolute offset; false (and no move) when it lies past the end.
  bool Seek(size_t offset);
  bool Skip(size_t n);

  // Each returns false and leaves the position unchanged when too few bytes remain.
  bool U8(uint8_t& v);
  bool I8(int8_t& v);
  bool U16LE(uint16_t& v);
  bool I16LE(int16_t& v);
  bool U32LE(uint32_t& v);
  bool I32LE(int32_t& v);
  bool U16BE(uint16_t& v);
  bool I16BE(int16_t& v);
  bool U32BE(uint32_t& v);
  bool I32BE(int32_t& v);
  bool Bytes(void* out, size_t n);
  // A view of the next n bytes without copying, or nullptr.
  const uint8_t* Take(size_t n);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class ByteWriter {
 public:
  std::vector<uint8_t>& Buffer() { return bytes_; }
  const std::vector<uint8_t>& Buffer() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }

  void U8(uint8_t v) { bytes_.push_back(v); }
  void I8(int8_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16LE(uint16_t v);
  void I16LE(int16_t v) { U16LE(static_cast<uint16_t>(v)); }
  void U32LE(uint32_t v);
  void I32LE(int32_t v) { U32LE(static_cast<uint32_t>(v)); }
  void Bytes(const void* data, size_t n);
  // Overwrites at an absolute offset already written (sizes filled in afterwards).
  void PatchU32LE(size_t offset, uint32_t v);

 private:
  std::vector<uint8_t> bytes_;
};

enum class FileReadResult { ok, cannotOpen, tooLarge, readError };

// Reads a whole file, refusing files larger than maxBytes before allocating.
FileReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes);
// Reads at most the first maxBytes of a file (never tooLarge).
FileReadResult ReadFilePrefix(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes);

}  // namespace sonimox
