// sonimox-cli play on a busy machine: the heavy song at the lowest latency, played through SDL's
// disk driver beside processes that load the memory and every core, must come out exactly as the
// offline render; and without real-time scheduling play still works and says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "engine/test_songs.h"
#include "files/song_file.h"

extern char** environ;

namespace sonimox {
namespace {

namespace fs = std::filesystem;

constexpr int kLowestLatency = 6960;
constexpr int kDefaultLatencyBytes = 27648;
constexpr int kRenderHeader = 44;  // bytes of the WAV header before the frames

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("sonimox-play-load-" + std::to_string(::getpid()));
  TempDir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

std::string Read(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command line; returns its exit status and everything it wrote.
std::pair<int, std::string> Run(const std::string& line) {
  std::FILE* p = ::popen((line + " 2>&1").c_str(), "r");
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

bool HaveCommand(const std::string& name) {
  return Run("command -v " + name).first == 0;
}

// A stress-ng run in a process group of its own, stopped (with its workers) when it goes. Its own
// time-out ends it even if the test does not.
class Load {
 public:
  explicit Load(std::vector<std::string> args) {
    args.insert(args.begin(), {"stress-ng", "--quiet", "--timeout", "60s"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawnp(&pid_, "stress-ng", nullptr, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
  }
  ~Load() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The heavy benchmark song as a song file, and its offline render by the tool.
struct HeavySong {
  TempDir dir;
  std::string song = dir.File("heavy.sms");
  std::string render = dir.File("heavy.wav");
  HeavySong() {
    Song s;
    PlaybackEngine engine(s);
    testing::BuildBusySong(engine);
    EXPECT_EQ(SaveSong(s, song), kSongSaved);
    const auto [status, out] =
        Run(std::string(SONIMOX_CLI) + " render '" + song + "' -s 20 -o '" + render + "'");
    EXPECT_EQ(status, 0) << out;
  }
};

struct Played {
  int status = -1;
  std::string out;       // the tool's messages and status line
  std::string captured;  // what the device played
  int dropouts = -1;     // as the status line reports them
  bool normalPriority = false;
  long lockedKiB = -1;
};

// Plays the song through the disk driver; `prefix` runs the tool under another command.
Played Play(const HeavySong& heavy, int latency, int seconds, const std::string& prefix = "") {
  const std::string capture = heavy.dir.File("captured.raw");
  Played p;
  std::tie(p.status, p.out) =
      Run("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + capture + "' " + prefix + " " + SONIMOX_CLI +
          " play '" + heavy.song + "' --latency " + std::to_string(latency) + " --seconds " +
          std::to_string(seconds) + " --timing");
  p.captured = Read(capture);
  fs::remove(capture);
  std::smatch m;
  if (std::regex_search(p.out, m, std::regex("dropouts (\\d+)\n"))) p.dropouts = std::stoi(m[1]);
  if (std::regex_search(p.out, m, std::regex("memory locked (\\d+) KiB"))) p.lockedKiB = std::stol(m[1]);
  p.normalPriority = p.out.find("The sound timer runs at normal priority") != std::string::npos;
  return p;
}

// What the device played must be silence and then the render itself (from its start, whose first
// tick comes 2200 frames in), frame for frame to the end of the capture. Returns the number of
// differing frames, or -1 when the render is not found at all.
int DifferingFrames(const std::string& captured, const std::string& renderFile, int& comparedFrames) {
  const std::string render = Read(renderFile).substr(kRenderHeader);
  constexpr size_t kProbeFrame = 3000, kProbeBytes = 256;
  const std::string probe = render.substr(kProbeFrame * 4, kProbeBytes);
  size_t at = captured.find(probe);
  while (at != std::string::npos && at % 4 != 0) at = captured.find(probe, at + 1);
  if (at == std::string::npos) return -1;
  const int64_t offset = int64_t(at / 4) - int64_t(kProbeFrame);  // captured frame of render frame 0
  const int64_t frames = int64_t(captured.size() / 4);
  int differing = 0;
  comparedFrames = 0;
  for (int64_t f = 0; f < frames; ++f) {
    const int64_t r = f - offset;
    if (r >= int64_t(render.size() / 4)) break;
    const bool silent = r < 0;
    const char* played = captured.data() + f * 4;
    differing +=
        silent ? std::memcmp(played, "\0\0\0\0", 4) != 0 : std::memcmp(played, render.data() + r * 4, 4) != 0;
    ++comparedFrames;
  }
  return differing;
}

TEST(PlayUnderLoad, HeavySongAtTheLowestLatencyBesideMemoryAndCpuLoadEqualsTheRender) {
  ASSERT_TRUE(HaveCommand("stress-ng")) << "stress-ng (scripts/deps.sh) is needed for this test";
  HeavySong heavy;
  // What this machine grants the player: a short play first.
  const Played probe = Play(heavy, kLowestLatency, 1);
  ASSERT_EQ(probe.status, 0) << probe.out;
  int latency = kLowestLatency;
  if (probe.normalPriority && probe.lockedKiB == 0) {
    std::printf(
        "Real-time scheduling and memory locking are both refused here: the lowest latency cannot be "
        "promised, so the default latency is checked instead.\n");
    latency = kDefaultLatencyBytes;
  }

  const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
  Load memory({"--vm", "2", "--vm-bytes", "2G"});
  Load cpu({"--cpu", std::to_string(cores), "--cpu-method", "loop"});
  ASSERT_TRUE(memory.Started() && cpu.Started());
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the workers have their memory by then
  const Played played = Play(heavy, latency, 12);

  ASSERT_EQ(played.status, 0) << played.out;
  EXPECT_EQ(played.dropouts, 0) << played.out;
  int compared = 0;
  const int differing = DifferingFrames(played.captured, heavy.render, compared);
  EXPECT_EQ(differing, 0) << "of " << compared << " frames; " << played.out;
  // The device played on (SDL's disk driver at real-time pace, less what the load slows its own
  // thread down), and the song sounds.
  EXPECT_GT(compared, 6 * 44100) << played.out;
  int loud = 0;
  for (size_t i = 0; i + 1 < played.captured.size(); i += 2) {
    int16_t v;
    std::memcpy(&v, played.captured.data() + i, 2);
    loud += std::abs(v) > 1000;
  }
  EXPECT_GT(loud, compared / 4);
}

TEST(PlayUnderLoad, WithoutRealTimeSchedulingPlayWorksAndSaysItRunsAtNormalPriority) {
  HeavySong heavy;
  // No real-time priority allowed, no capability that overrides that (root's), and no system bus
  // on which RealtimeKit could answer.
  std::string prefix = "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/sonimox prlimit --rtprio=0:0";
  if (::geteuid() == 0) {
    ASSERT_TRUE(HaveCommand("setpriv"));
    prefix += " setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice";
  }
  const Played played = Play(heavy, kDefaultLatencyBytes, 3, prefix);
  ASSERT_EQ(played.status, 0) << played.out;
  EXPECT_TRUE(played.normalPriority) << played.out;
  EXPECT_EQ(played.dropouts, 0) << played.out;
  int compared = 0;
  EXPECT_EQ(DifferingFrames(played.captured, heavy.render, compared), 0) << played.out;
  EXPECT_GT(compared, 2 * 44100);
}

}  // namespace
}  // namespace sonimox
