// Streamed writing of a file that replaces its target only once every byte is on disk: the bytes
// go to a temporary file beside the target, which is renamed over it on Commit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonimox {

class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path) : path_(std::move(path)) {}
  ~AtomicFileWriter() { Discard(); }
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file beside the target; false when it cannot be created.
  bool Open();
  // Appends bytes; false (and every later call false) once a write failed.
  bool Write(const uint8_t* data, size_t size);
  // Flushes to disk, gives the file a document's usual permissions and renames it over the
  // target. False when any of that failed; the target is then left as it was.
  bool Commit();
  // Removes the temporary file; the target is left as it was. Safe to call more than once.
  void Discard();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace sonimox
