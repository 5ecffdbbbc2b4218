// A private JACK server with its dummy backend (no sound card needed) and child processes such as
// JACK's own jack_midiseq, for tests that need a real MIDI peer. Each test process gets a server
// name of its own, so tests can run side by side.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sonimox::testing {

// A child process with stdin from /dev/null and its output in a log file; stopped on destruction.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }

  bool Start(const std::vector<std::string>& argv, const std::string& logPath) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }
  // Waits for the child to end by itself; returns its exit status, or -1.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

 private:
  pid_t pid_ = -1;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// jackd -d dummy under a name of its own (JACK names client sockets after the client alone, so
// clients of servers running side by side need names of their own too); this process (and its children) talk
// to it through JACK_DEFAULT_SERVER. Long periods and a long client time-out keep it patient on a busy
// machine, where the test's clients may wait seconds for the processor.
class JackServer {
 public:
  // Stops the server and removes its logs (a failing test has shown what it needed of them).
  ~JackServer() {
    jackd_.Stop();
    if (!name_.empty())
      for (const char* what : {"jackd", "wait", "midiseq"}) std::remove(LogPath(what).c_str());
  }

  // Starts the server (again, under the same name, after Stop) and waits until it takes clients.
  // On failure `why` says what happened.
  bool Start(std::string& why, int rate = 44100, int period = 1024) {
    name_ = "sonimox-test-" + std::to_string(getpid());
    dir_ = std::filesystem::temp_directory_path().string() + "/";
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const std::string log = dir_ + name_ + "-jackd.log";
    if (!jackd_.Start({"jackd", "--no-realtime", "--timeout", "5000", "--name", name_, "-d", "dummy", "-r",
                       std::to_string(rate), "-p", std::to_string(period)},
                      log)) {
      why = "jackd is not installed (Debian package jackd2)";
      return false;
    }
    // jack_wait gives up when its own client is refused, which a server that is still starting
    // may do: ask again while the server runs.
    bool waited = false;
    for (int attempt = 0; attempt < 5 && !waited && jackd_.Running(); ++attempt) {
      ChildProcess wait;
      waited =
          wait.Start({"jack_wait", "--wait", "--timeout", "10", "--server", name_, "--name", name_ + "-wait"},
                     dir_ + name_ + "-wait.log") &&
          wait.Wait() == 0;
    }
    if (!waited || !jackd_.Running()) {
      why = "jackd did not start: " + ReadFile(log);
      jackd_.Stop();
      return false;
    }
    return true;
  }
  // Stops the server, as a user or a crash would.
  void Stop() { jackd_.Stop(); }
  bool Running() { return jackd_.Running(); }
  const std::string& name() const { return name_; }
  std::string LogPath(const std::string& what) const { return dir_ + name_ + "-" + what + ".log"; }

 private:
  std::string name_, dir_;
  ChildProcess jackd_;
};

}  // namespace sonimox::testing
