// The one way files are written: the bytes go to a temporary file beside the target, which is
// renamed over it only once every byte is on disk. A failed or abandoned write leaves the target
// as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/user_message.h"

namespace sonimox {

enum class FileWriteResult {
  ok,
  cannotCreate,  // bad name or place: the file cannot be created or put there
  writeError,    // the bytes cannot all be written (disk full, I/O error)
};

// Why a file could not be written: the file and the error number (errno) of the call that failed.
struct WriteFailure {
  std::string path;
  int error = 0;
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
  // Writes bytes at `offset`, over what is there (a header whose sizes are known only at the end);
  // the appending position stays where it was. Fails as Write does.
  bool WriteAt(uint64_t offset, const uint8_t* data, size_t size);
  // Flushes to disk and renames the temporary file over the target: writeError when a write,
  // the flush or the close failed (or the rename for lack of space), cannotCreate when the rename
  // failed otherwise. On failure the temporary file is removed and the target left as it was.
  FileWriteResult Commit();
  // Removes the temporary file; the target is left as it was. Safe to call more than once.
  void Discard();
  // The error number of the first call that failed (0 while nothing failed).
  int Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
};

// Writes a whole file through an AtomicFileWriter. On failure `failure` (when given) names the
// file and the error.
FileWriteResult WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                                    WriteFailure* failure = nullptr);
inline FileWriteResult WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                                           WriteFailure* failure = nullptr) {
  return WriteFileAtomically(path, bytes.data(), bytes.size(), failure);
}

// Notes a failure (when `failure` is given): the file and the error number.
void NoteWriteFailure(WriteFailure* failure, const std::string& path, int error);

// The system's words for an error number ("No space left on device").
std::string ErrorReason(int error);

// A save message with the file and the reason under its text:
//   "<text>\n\n<path>\n<reason>"
// The message is returned as it was when it is empty or `failure` names no file.
UserMessage NamingFile(UserMessage message, const WriteFailure& failure);

}  // namespace sonimox
