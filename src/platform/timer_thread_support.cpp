// The audio timer thread on Linux.
#include "platform/timer_thread_support.h"

#include <sys/resource.h>

namespace sonimox {

uint64_t LinuxTimerThreadSupport::ThreadPageFaults() {
  rusage use{};
  if (getrusage(RUSAGE_THREAD, &use) != 0) return 0;
  return uint64_t(use.ru_minflt) + uint64_t(use.ru_majflt);
}

}  // namespace sonimox
