// The restart sequence shared by every caller of the sound output.
#include "engine/sound_output.h"

#include <algorithm>

namespace sonimox {

int RestartSound(SoundOutput& output, PlaybackEngine& engine, int channels, bool resetChannels) {
  EngineLock hold(engine.lock);
  output.Stop();
  engine.channelsInUse = std::clamp(channels, 0, kChannels);
  if (resetChannels) ResetChannels(engine);
  return output.Start();
}

}  // namespace sonimox
