// Temporary-file-and-rename writing, and the words for what went wrong.
#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace sonimox {

namespace {

// Out of room (a full disk, a quota, the process's file-size limit) is a write error wherever
// it shows; anything else on creating or renaming means the name or the place cannot be used.
bool OutOfRoom(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

}  // namespace

FileWriteResult AtomicFileWriter::Open() {
  Discard();
  failed_ = true;
  error_ = 0;
  // A directory (or no name at all) at the target cannot be replaced by a document.
  struct stat st {};
  if (path_.empty()) {
    error_ = ENOENT;
    return FileWriteResult::cannotCreate;
  }
  if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error_ = EISDIR;
    return FileWriteResult::cannotCreate;
  }
  // A fresh name beside the target, created with the usual document permissions (the process's
  // umask applies), never replacing anything that exists.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = errno;
    temp_.clear();
    return OutOfRoom(error_) ? FileWriteResult::writeError : FileWriteResult::cannotCreate;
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
      // With SIGXFSZ ignored, the file-size limit is EFBIG here rather than the end of the process.
      error_ = n < 0 ? errno : EIO;
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

FileWriteResult AtomicFileWriter::Commit() {
  if (fd_ < 0 || failed_) {
    if (error_ == 0) error_ = EBADF;  // never opened
    Discard();
    return FileWriteResult::writeError;
  }
  FileWriteResult result = FileWriteResult::ok;
  if (::fsync(fd_) != 0) {
    error_ = errno;
    result = FileWriteResult::writeError;
  }
  if (::close(fd_) != 0 && result == FileWriteResult::ok) {
    error_ = errno;
    result = FileWriteResult::writeError;
  }
  fd_ = -1;
  if (result == FileWriteResult::ok && std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    result = OutOfRoom(error_) ? FileWriteResult::writeError : FileWriteResult::cannotCreate;
  }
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

FileWriteResult WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                                    WriteFailure* failure) {
  AtomicFileWriter file(path);
  FileWriteResult result = file.Open();
  if (result == FileWriteResult::ok) {
    if (!file.Write(data, size)) {
      file.Discard();
      result = FileWriteResult::writeError;
    } else {
      result = file.Commit();
    }
  }
  if (result != FileWriteResult::ok) NoteWriteFailure(failure, path, file.Error());
  return result;
}

void NoteWriteFailure(WriteFailure* failure, const std::string& path, int error) {
  if (failure) *failure = WriteFailure{path, error};
}

std::string ErrorReason(int error) {
  if (error == 0) return "Unknown error";
  return std::generic_category().message(error);
}

UserMessage NamingFile(UserMessage message, const WriteFailure& failure) {
  if (message.Empty() || failure.path.empty()) return message;
  message.text += "\n\n" + failure.path + "\n" + ErrorReason(failure.error);
  return message;
}

}  // namespace sonimox
