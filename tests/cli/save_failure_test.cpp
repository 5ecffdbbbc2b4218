// Every file the program writes, under the hard failures of a real machine: a full disk, the
// process's file-size limit, a read-only folder and a missing one. Each save fails with a message
// that names the file and the reason, the old file keeps its bytes and the folder holds what it
// held before: no temporary file is left behind.
//
// The program runs in a mount namespace of its own (when the kernel allows one), where it mounts
// small tmpfs file systems: one it fills to the last byte, one it makes read-only. The commands of
// sonimox-cli run as child processes in the same namespace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/command.h"
#include "edit/render_to_file.h"
#include "engine/mixer.h"
#include "files/atomic_file.h"
#include "files/instrument_file.h"
#include "files/module_builder.h"
#include "files/pattern_file.h"
#include "files/song_file.h"
#include "files/wav_file.h"
#include "files/waveform_file.h"

namespace sonimox {
namespace {

namespace fs = std::filesystem;

bool privateMounts = false;  // set by main when the namespace could be entered

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  return ok;
}

// A mount namespace of this process's own, entered as the (mapped) owner of a user namespace when
// the process may not make one by itself. Mounts made in it vanish with the process.
bool EnterPrivateMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Names and sizes of what a folder holds.
std::map<std::string, uintmax_t> Listing(const fs::path& folder) {
  std::map<std::string, uintmax_t> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    out[e.path().filename().string()] = e.is_regular_file() ? e.file_size() : 0;
  return out;
}

// What a save left: whether it succeeded, and the message the user is shown (for the command-line
// tool, what it printed on standard error).
struct Saved {
  bool ok = false;
  std::string message;
};

enum class Failure { diskFull, sizeLimit, readOnlyFolder, missingFolder };

const char* Name(Failure f) {
  switch (f) {
    case Failure::diskFull:
      return "disk full";
    case Failure::sizeLimit:
      return "file-size limit";
    case Failure::readOnlyFolder:
      return "read-only folder";
    case Failure::missingFolder:
      return "missing folder";
  }
  return "";
}

// The file-size limit of this process (and the children it starts) for as long as it lives.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~SizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

// A song with a sampled Instrument, big enough that no writer fits in the room a test leaves.
Song TestSong() {
  Song s;
  NewSong(s);
  InstallDefaultArpeggioTables(s);
  s.Cell(1, 0) = {49, 0, 1, 0, 0};
  s.subsongs[0].layout[0][0] = {1, 64};
  Instrument& in = *s.instruments[0];
  in.sampleData.resize(20000);
  for (size_t i = 0; i < in.sampleData.size(); ++i) in.sampleData[i] = int16_t(i * 37);
  in.endPoint = 20000;
  in.waves[0].fill(1234);
  return s;
}

class SaveFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/sonimox-save-failure-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    scratch_ = templ;
    song_ = TestSong();
    WriteAll((scratch_ / "in.sms").string(), SongFileImage(song_));
    WriteAll((scratch_ / "in.dmu").string(), MinimalModule().Bytes());
  }
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }

  // A small tmpfs at scratch/name.
  bool Mount(const std::string& name, const char* size) {
    const fs::path at = scratch_ / name;
    fs::create_directories(at);
    if (::mount("none", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) return false;
    mounts_.push_back(at.string());
    return true;
  }

  // Fills the file system that holds `folder` to its last byte.
  static void Fill(const fs::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'f');
    for (size_t size = block.size(); size > 0; size /= 2)
      while (::write(fd, block.data(), size) == ssize_t(size)) {
      }
    ::close(fd);
  }

  // Runs sonimox-cli with `args` and returns its standard error (and whether it succeeded).
  static Saved RunTool(const std::string& args, bool sizeLimited) {
    const std::string line = std::string(sizeLimited ? "prlimit --fsize=256 -- " : "") + SONIMOX_CLI + " " +
                             args + " 2>&1 >/dev/null";
    std::FILE* p = ::popen(line.c_str(), "r");
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, out};
  }

  struct Writer {
    const char* name;
    std::string file;  // its name in the folder
    // The two texts of its message: out of room, and a name or place that cannot be used.
    std::string roomText, placeText;
    std::function<Saved(const std::string& path, bool sizeLimited)> save;
  };

  std::vector<Writer> Writers() {
    const Song& song = song_;
    const std::string in = (scratch_ / "in.sms").string();
    const std::string dmu = (scratch_ / "in.dmu").string();
    auto limited = [](bool on, auto&& fn) {
      if (!on) return fn();
      SizeLimit limit(256);
      return fn();
    };
    return {
        {"song", "a.sms", "Couldn't save song.\nCheck if there's still enough diskspace left and try again",
         "Couldn't save song.\nCheck if the filename or filelocation is valid",
         [&song, limited](const std::string& path, bool sizeLimited) {
           WriteFailure f;
           const SongSaveCode code = limited(sizeLimited, [&] { return SaveSong(song, path, &f); });
           return Saved{code == kSongSaved, SongSaveMessage(code, f).text};
         }},
        {"instrument", "a.smi", "Couldn't save instrument", "Couldn't save instrument",
         [&song, limited](const std::string& path, bool sizeLimited) {
           WriteFailure f;
           const InstrumentFileCode code =
               limited(sizeLimited, [&] { return SaveInstrument(song, 0, path, &f); });
           return Saved{code == kInstrumentOk, InstrumentFileMessage(code, f).text};
         }},
        {"waveform", "a.smw", "Couldn't save waveform", "Couldn't save waveform",
         [&song, limited](const std::string& path, bool sizeLimited) {
           WriteFailure f;
           const WaveformFileCode code =
               limited(sizeLimited, [&] { return SaveWaveform(song.Instr(0).waves[0], path, &f); });
           return Saved{code == kWaveformOk, WaveformFileMessage(code, f).text};
         }},
        {"pattern", "a.smp", "Couldn't save pattern", "Couldn't save pattern",
         [&song, limited](const std::string& path, bool sizeLimited) {
           WriteFailure f;
           const PatternFileCode code = limited(sizeLimited, [&] { return SavePattern(song, 1, path, &f); });
           return Saved{code == kPatternOk, PatternFileMessage(code, f).text};
         }},
        {"WAV sample", "a.wav", "Couldn't save sample", "Couldn't save sample",
         [&song, limited](const std::string& path, bool sizeLimited) {
           WriteFailure f;
           const int code = limited(sizeLimited, [&] { return SaveSampleFile(song, 0, path, &f); });
           return Saved{code == kWavOk, WavResultMessage(code, f).text};
         }},
        {"rendered WAV", "r.wav",
         "Couldn't save sample.\nCheck if there's still enough diskspace left and try again",
         "Couldn't save sample.\nCheck if the filename or filelocation is valid",
         [&song, limited](const std::string& path, bool sizeLimited) {
           Song copy = CopySong(song);
           PlaybackEngine engine(copy);
           MixerState mixer;
           StartMixer(engine, mixer);
           WriteFailure f;
           const RenderFileResult result =
               limited(sizeLimited, [&] { return RenderToWavFile(engine, mixer, path, 1, {}, &f); });
           return Saved{result == RenderFileResult::ok, RenderFileMessage(result, f).text};
         }},
        {"rendered WAV (sonimox-cli render)", "c.wav",
         "Couldn't save sample.\nCheck if there's still enough diskspace left and try again",
         "Couldn't save sample.\nCheck if the filename or filelocation is valid",
         [in](const std::string& path, bool sizeLimited) {
           return RunTool("render '" + in + "' -o '" + path + "' -s 1 --force", sizeLimited);
         }},
        {"imported song (sonimox-cli import)", "i.sms",
         "Couldn't save song.\nCheck if there's still enough diskspace left and try again",
         "Couldn't save song.\nCheck if the filename or filelocation is valid",
         [dmu](const std::string& path, bool sizeLimited) {
           return RunTool("import '" + dmu + "' -o '" + path + "' --force", sizeLimited);
         }},
    };
  }

  fs::path scratch_;
  Song song_;
  std::vector<std::string> mounts_;
};

TEST_F(SaveFailure, EveryWriterNamesTheFileAndTheReasonAndLeavesTheOldFileAndNothingElse) {
  const std::vector<uint8_t> old = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
  const Failure failures[] = {Failure::diskFull, Failure::sizeLimit, Failure::readOnlyFolder,
                              Failure::missingFolder};
  int runs = 0;
  std::string notRun;
  for (const Writer& w : Writers()) {
    for (const Failure failure : failures) {
      SCOPED_TRACE(std::string(w.name) + ", " + Name(failure));
      const std::string place = std::to_string(runs++);
      fs::path folder = scratch_ / place;
      std::string reason;
      bool hasOld = true;
      switch (failure) {
        case Failure::diskFull:
          // Without a tmpfs of its own the file-size limit below stands for a full disk.
          if (!privateMounts || !Mount(place, "64k")) {
            notRun = "no tmpfs can be mounted here: a full disk is stood for by the file-size limit";
            continue;
          }
          WriteAll((folder / w.file).string(), old);
          Fill(folder);
          reason = "No space left on device";
          break;
        case Failure::sizeLimit:
          fs::create_directories(folder);
          WriteAll((folder / w.file).string(), old);
          reason = "File too large";
          break;
        case Failure::readOnlyFolder:
          if (privateMounts && Mount(place, "64k")) {
            WriteAll((folder / w.file).string(), old);
            ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
            reason = "Read-only file system";
          } else if (::geteuid() != 0) {
            fs::create_directories(folder);
            WriteAll((folder / w.file).string(), old);
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            reason = "Permission denied";
          } else {
            notRun = "no read-only folder can be made here (no tmpfs, and root ignores permissions)";
            continue;
          }
          break;
        case Failure::missingFolder:
          folder = scratch_ / place / "missing";
          fs::create_directories(scratch_ / place);
          hasOld = false;
          reason = "No such file or directory";
          break;
      }
      const fs::path watched = hasOld ? folder : folder.parent_path();
      const auto before = Listing(watched);
      const std::string path = (folder / w.file).string();

      const Saved saved = w.save(path, failure == Failure::sizeLimit);

      EXPECT_FALSE(saved.ok);
      const bool outOfRoom = failure == Failure::diskFull || failure == Failure::sizeLimit;
      EXPECT_NE(saved.message.find(outOfRoom ? w.roomText : w.placeText), std::string::npos) << saved.message;
      EXPECT_NE(saved.message.find(path), std::string::npos) << saved.message;
      EXPECT_NE(saved.message.find(reason), std::string::npos) << saved.message;
      if (hasOld) {
        EXPECT_EQ(ReadAll(path), old);
      }
      EXPECT_EQ(Listing(watched), before);
      if (failure == Failure::readOnlyFolder && !privateMounts) fs::permissions(folder, fs::perms::owner_all);
    }
  }
  if (!notRun.empty()) GTEST_SKIP() << notRun;
}

// The same writers succeed where there is room: the failures above are the conditions', not the
// writers' own.
TEST_F(SaveFailure, EveryWriterWritesWhereThereIsRoom) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    const std::string path = (scratch_ / w.file).string();
    WriteAll(path, {'o', 'l', 'd'});
    const Saved saved = w.save(path, false);
    EXPECT_TRUE(saved.ok) << saved.message;
    EXPECT_GT(fs::file_size(path), 3u);
  }
  // Each writer's file and the two inputs: nothing else.
  EXPECT_EQ(Listing(scratch_).size(), Writers().size() + 2);
}

}  // namespace
}  // namespace sonimox

int main(int argc, char** argv) {
  // The file-size limit must fail the write, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  sonimox::privateMounts = sonimox::EnterPrivateMountNamespace();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
