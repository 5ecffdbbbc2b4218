// RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus): the desktop's way of giving an
// unprivileged thread real-time scheduling.
#pragma once

#include <sys/types.h>

namespace sonimox {

// Asks RealtimeKit to run thread `tid` of this process under SCHED_RR at `wanted` or at the
// highest priority it allows, whichever is lower. Lowers this process's RLIMIT_RTTIME to the
// limit RealtimeKit requires first. Returns the priority granted, or 0 when there is no
// RealtimeKit or it refused. Waits at most about half a second for the bus.
int RealtimeKitMakeThreadRealtime(pid_t tid, int wanted);

}  // namespace sonimox
