// Voice behaviour not yet built: notes, commands, modulation and wave effects do nothing yet.
#include "engine/voice.h"

namespace sonimox {

void NoteOn(PlaybackEngine&, int, int, int) {}
void RunCommand(PlaybackEngine&, int, int, int, int, int) {}
void modulateChannel(PlaybackEngine&, int) {}
void applyWaveEffects(PlaybackEngine&, int) {}

}  // namespace sonimox
