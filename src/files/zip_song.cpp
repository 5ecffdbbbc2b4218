// Unpacking zipped songs with libzip: flat, bounded, into a temporary directory of their own.
#include "files/zip_song.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace sonimox {

namespace fs = std::filesystem;

namespace {

// The last element of a member name; members never recreate folders, so "../x" or "/etc/x"
// land in the temporary directory as "x". Both separators count (archives made on Windows).
std::string LeafName(const char* name) {
  std::string s = name ? name : "";
  const size_t cut = s.find_last_of("/\\");
  if (cut != std::string::npos) s.erase(0, cut + 1);
  if (s == "." || s == "..") s.clear();
  return s;
}

bool IsSongName(const std::string& name) {
  if (name.size() < 4) return false;
  static constexpr char kSms[] = ".sms";
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - 4 + i])) != kSms[i]) return false;
  return true;
}

bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, data, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    n -= size_t(done);
  }
  return true;
}

enum class MemberResult { ok, failed, overBound };

// Unpacks one member into dirFd under `leaf`; a member that fails part way is removed again.
MemberResult UnpackMember(zip_t* za, zip_uint64_t index, int dirFd, const std::string& leaf, uint64_t& unpacked,
                          uint64_t bound) {
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (!zf) return MemberResult::failed;
  const int fd = ::openat(dirFd, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    zip_fclose(zf);
    return MemberResult::failed;
  }
  MemberResult result = MemberResult::ok;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      result = MemberResult::failed;
      break;
    }
    unpacked += uint64_t(n);
    if (unpacked > bound) {
      result = MemberResult::overBound;
      break;
    }
    if (!WriteAll(fd, buffer.data(), size_t(n))) {
      result = MemberResult::failed;
      break;
    }
  }
  if (::close(fd) != 0 && result == MemberResult::ok) result = MemberResult::failed;
  zip_fclose(zf);
  if (result != MemberResult::ok) ::unlinkat(dirFd, leaf.c_str(), 0);
  return result;
}

// Unpacks every member flat into `dir`; false when the archive cannot be read at all or would
// unpack beyond the bound. A member that cannot be unpacked is left out.
bool UnpackFlat(const std::string& archive, const std::string& dir, uint64_t bound) {
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (!za) return false;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  bool ok = count >= 0;
  // The sizes the archive declares are checked before anything is unpacked; the bytes actually
  // unpacked are counted as well, since a damaged archive may declare less than it gives.
  uint64_t declared = 0;
  for (zip_int64_t i = 0; ok && i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      declared += st.size;
      if (st.size > bound || declared > bound) ok = false;
    }
  }
  const int dirFd = ok ? ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (dirFd < 0) ok = false;
  uint64_t unpacked = 0;
  for (zip_int64_t i = 0; ok && i < count; ++i) {
    const std::string leaf = LeafName(zip_get_name(za, zip_uint64_t(i), 0));
    if (leaf.empty()) continue;  // a folder entry, or no usable name
    if (UnpackMember(za, zip_uint64_t(i), dirFd, leaf, unpacked, bound) == MemberResult::overBound) ok = false;
  }
  if (dirFd >= 0) ::close(dirFd);
  zip_discard(za);
  return ok;
}

}  // namespace

void UnpackedArchive::Remove() {
  if (directory_.empty()) return;
  std::error_code ec;
  fs::remove_all(directory_, ec);
  directory_.clear();
  songPath_.clear();
}

int UnpackZippedSong(const std::string& archive, const SongLoadOptions& options, UnpackedArchive& out) {
  out.Remove();
  std::error_code ec;
  fs::path parent = options.tempParent.empty() ? fs::temp_directory_path(ec) : fs::path(options.tempParent);
  if (ec) return kZipNoTempDir;
  std::string dir = (parent / "synXXXXXX").string();
  if (!::mkdtemp(dir.data())) return kZipNoTempDir;
  out.directory_ = fs::absolute(dir, ec).string();
  if (ec) out.directory_ = dir;

  if (!UnpackFlat(archive, out.directory_, options.maxUnpackedBytes)) return kZipCannotUnzip;

  std::vector<std::string> songs;
  for (const fs::directory_entry& e : fs::directory_iterator(out.directory_, ec))
    if (e.is_regular_file(ec) && IsSongName(e.path().filename().string())) songs.push_back(e.path().filename().string());
  if (songs.empty()) return kZipNoSong;
  std::sort(songs.begin(), songs.end());
  out.songPath_ = (fs::path(out.directory_) / songs.front()).string();
  return kSongLoaded;
}

}  // namespace sonimox
