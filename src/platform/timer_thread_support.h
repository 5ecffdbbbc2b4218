// What Linux offers the audio timer thread: SCHED_FIFO where the process may use it, RealtimeKit
// where it may not, resident memory within RLIMIT_MEMLOCK, and the thread's page-fault count.
#pragma once

#include <sys/types.h>

#include <atomic>

#include "engine/audio_output.h"
#include "platform/resident_memory.h"

namespace sonimox {

// The timer's real-time priority: above the desktop's ordinary threads, below the threads of the
// kernel's interrupt handlers and of sound servers.
inline constexpr int kTimerRealtimePriority = 40;

class LinuxTimerThreadSupport : public TimerThreadSupport {
 public:
  void TimerThreadStarted() override;
  TimerScheduling PromoteTimerThread() override;
  size_t KeepResident(const std::vector<MemoryRegion>& regions) override { return memory_.Keep(regions); }
  void ReleaseResident() override { memory_.Release(); }
  uint64_t ThreadPageFaults() override;

 private:
  std::atomic<pid_t> timerThread_{0};
  ResidentMemory memory_;
};

}  // namespace sonimox
