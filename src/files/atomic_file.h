// The one way files are written: the bytes go to a temporary file beside the target, which is
// renamed over it only once every byte is on disk. A failed or abandoned write leaves the target
// as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sonimox {

enum class FileWriteResult {
  ok,
  cannotCreate,  // bad name or place: the file cannot be created or put there
  writeError,    // the bytes cannot all be written (disk full, I/O error)
};

// Streamed writing, for files made piece by piece (a render).
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path) : path_(std::move(path)) {}
  ~AtomicFileWriter() { Discard(); }
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file beside the target with a document's usual permissions (the
  // process's umask applies). A directory at the target cannot be replaced: cannotCreate.
  FileWriteResult Open();
  // Appends bytes; false (and every later call false) once a write failed or before Open.
  bool Write(const uint8_t* data, size_t size);
  // Flushes to disk and renames the temporary file over the target: writeError when a write,
  // the flush or the close failed, cannotCreate when the rename failed. On failure the temporary
  // file is removed and the target left as it was.
  FileWriteResult Commit();
  // Removes the temporary file; the target is left as it was. Safe to call more than once.
  void Discard();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
};

// Writes a whole file through an AtomicFileWriter.
FileWriteResult WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size);
inline FileWriteResult WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace sonimox
