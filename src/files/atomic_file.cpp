// Temporary-file-and-rename writing.
#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace sonimox {

FileWriteResult AtomicFileWriter::Open() {
  Discard();
  failed_ = true;
  // A directory (or no name at all) at the target cannot be replaced by a document.
  struct stat st {};
  if (path_.empty() || (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    return FileWriteResult::cannotCreate;
  // A fresh name beside the target, created with the usual document permissions (the process's
  // umask applies), never replacing anything that exists.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    return error == ENOSPC || error == EDQUOT ? FileWriteResult::writeError : FileWriteResult::cannotCreate;
  }
  failed_ = false;
  return FileWriteResult::ok;
}

bool AtomicFileWriter::Write(const uint8_t* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

FileWriteResult AtomicFileWriter::Commit() {
  if (fd_ < 0 || failed_) {
    Discard();
    return FileWriteResult::writeError;
  }
  FileWriteResult result = ::fsync(fd_) == 0 ? FileWriteResult::ok : FileWriteResult::writeError;
  if (::close(fd_) != 0) result = FileWriteResult::writeError;
  fd_ = -1;
  if (result == FileWriteResult::ok && std::rename(temp_.c_str(), path_.c_str()) != 0)
    result = FileWriteResult::cannotCreate;
  if (result != FileWriteResult::ok) ::unlink(temp_.c_str());
  temp_.clear();
  return result;
}

void AtomicFileWriter::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

FileWriteResult WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size) {
  AtomicFileWriter file(path);
  if (const FileWriteResult opened = file.Open(); opened != FileWriteResult::ok) return opened;
  if (!file.Write(data, size)) return FileWriteResult::writeError;
  return file.Commit();
}

}  // namespace sonimox
