// What Linux offers the audio timer thread: its page-fault count for the timing figures.
#pragma once

#include "engine/audio_output.h"

namespace sonimox {

class LinuxTimerThreadSupport : public TimerThreadSupport {
 public:
  uint64_t ThreadPageFaults() override;
};

}  // namespace sonimox
