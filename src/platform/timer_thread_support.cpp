// The audio timer thread on Linux.
#include "platform/timer_thread_support.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/realtime_kit.h"

namespace sonimox {

namespace {

constexpr size_t kStackReserve = 64 * 1024;  // far more than a period's calls go deep

bool SetFifo(pid_t tid, int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return sched_setscheduler(tid, SCHED_FIFO, &param) == 0;
}

}  // namespace

void LinuxTimerThreadSupport::TimerThreadStarted() {
  timerThread_.store(gettid(), std::memory_order_release);
  // Fault in (and where allowed lock) the stack the periods will use.
  char stack[kStackReserve];
  std::memset(stack, 0, sizeof stack);
  asm volatile("" : : "r"(stack) : "memory");  // the stores must happen
  mlock(stack, sizeof stack);
}

TimerScheduling LinuxTimerThreadSupport::PromoteTimerThread() {
  const pid_t tid = timerThread_.load(std::memory_order_acquire);
  if (tid == 0) return {};
  // Root, CAP_SYS_NICE or an RLIMIT_RTPRIO of at least the priority (the audio group's).
  if (SetFifo(tid, kTimerRealtimePriority)) return {TimerScheduling::Kind::fifo, kTimerRealtimePriority};
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur >= 1) {
    const int priority = int(std::min<rlim_t>(limit.rlim_cur, kTimerRealtimePriority));
    if (SetFifo(tid, priority)) return {TimerScheduling::Kind::fifo, priority};
  }
  if (const int granted = RealtimeKitMakeThreadRealtime(tid, kTimerRealtimePriority); granted > 0)
    return {TimerScheduling::Kind::realtimeKit, granted};
  return {};
}

uint64_t LinuxTimerThreadSupport::ThreadPageFaults() {
  rusage use{};
  if (getrusage(RUSAGE_THREAD, &use) != 0) return 0;
  return uint64_t(use.ru_minflt) + uint64_t(use.ru_majflt);
}

}  // namespace sonimox
