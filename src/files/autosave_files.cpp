// Autosave files and the lock files that tell a live run from an ended one.
#include "files/autosave_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace sonimox {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "autosave-";
constexpr const char* kSongSuffix = ".sms";
constexpr const char* kLockSuffix = ".lock";

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The run id of "autosave-<id>.sms" or "autosave-<id>.lock"; empty for any other name.
std::string RunIdOf(const std::string& name, const char* suffix) {
  const std::string prefix = kPrefix;
  if (name.rfind(prefix, 0) != 0 || !EndsWith(name, suffix)) return {};
  return name.substr(prefix.size(), name.size() - prefix.size() - std::string(suffix).size());
}

// Whether a run holds the lock file at `path` (a missing file is held by nobody).
bool HeldByARun(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also releases the lock taken to look
  return held;
}

}  // namespace

AutosaveFiles::AutosaveFiles(std::string folder) : folder_(std::move(folder)) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The process id alone may come back after a reboot; with the start time it names one run.
  runId_ = std::to_string(::getpid()) + "-" + std::to_string(now.tv_sec) + "-" + std::to_string(now.tv_nsec);
  path_ = (fs::path(folder_) / (kPrefix + runId_ + kSongSuffix)).string();
  lockPath_ = (fs::path(folder_) / (kPrefix + runId_ + kLockSuffix)).string();
}

AutosaveFiles::~AutosaveFiles() {
  if (lockFd_ < 0) return;
  ::unlink(lockPath_.c_str());
  ::close(lockFd_);
}

bool AutosaveFiles::Open() {
  if (lockFd_ >= 0) return true;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    error_ = ec.value();
    return false;
  }
  fs::permissions(folder_, fs::perms::owner_all, ec);
  lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    error_ = errno;
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  // Lock files of ended runs that removed their autosave (or never wrote one) are of no use.
  for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) {
    const std::string name = e.path().filename().string();
    const std::string id = RunIdOf(name, kLockSuffix);
    if (id.empty() || id == runId_) continue;
    const fs::path song = fs::path(folder_) / (kPrefix + id + kSongSuffix);
    if (!fs::exists(song) && !HeldByARun(e.path().string())) fs::remove(e.path(), ec);
  }
  return true;
}

bool AutosaveFiles::Exists() const {
  return ::access(path_.c_str(), F_OK) == 0;
}

SongSaveCode AutosaveFiles::Write(const Song& song, WriteFailure* failure) const {
  if (lockFd_ < 0) {
    NoteWriteFailure(failure, path_, error_ ? error_ : ENOENT);
    return kSongCannotCreate;
  }
  return SaveSong(song, path_, failure);
}

void AutosaveFiles::Remove() const {
  ::unlink(path_.c_str());
}

std::vector<FoundAutosave> AutosaveFiles::Orphans() const {
  std::vector<FoundAutosave> found;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) {
    const std::string name = e.path().filename().string();
    const std::string id = RunIdOf(name, kSongSuffix);
    if (id.empty() || id == runId_ || !e.is_regular_file(ec)) continue;
    if (HeldByARun((fs::path(folder_) / (kPrefix + id + kLockSuffix)).string())) continue;
    struct stat st {};
    if (::stat(e.path().c_str(), &st) != 0) continue;
    found.push_back({e.path().string(), int64_t(st.st_mtime)});
  }
  std::sort(found.begin(), found.end(), [](const FoundAutosave& a, const FoundAutosave& b) {
    return a.savedAt != b.savedAt ? a.savedAt > b.savedAt : a.path > b.path;
  });
  return found;
}

bool AutosaveFiles::Adopt(const FoundAutosave& found) const {
  if (lockFd_ < 0 || std::rename(found.path.c_str(), path_.c_str()) != 0) return false;
  const std::string id = RunIdOf(fs::path(found.path).filename().string(), kSongSuffix);
  ::unlink((fs::path(folder_) / (kPrefix + id + kLockSuffix)).c_str());
  return true;
}

void AutosaveFiles::Discard(const FoundAutosave& found) const {
  ::unlink(found.path.c_str());
  const std::string id = RunIdOf(fs::path(found.path).filename().string(), kSongSuffix);
  if (!id.empty()) ::unlink((fs::path(folder_) / (kPrefix + id + kLockSuffix)).c_str());
}

}  // namespace sonimox
