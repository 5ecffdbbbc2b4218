// The editors' MIDI note path: incoming notes play the current Instrument like the PC keyboard.
#include "engine/voice.h"
#include "midi/midi_module.h"

namespace sonimox {

void handleEditorMidiEvents(MidiState& state, PlaybackEngine& engine, bool polyphonicKeyboard,
                            const std::function<void(int note)>& afterNote) {
  if (!state.queue) return;
  MidiEvent event;
  while (popEvent(*state.queue, event)) {
    if (event.device != state.selectedMidiDevice || (event.Status() & 0xF0) != 0x90) continue;
    if (event.Data2() == 0) continue;  // a key's release: nothing to play, nothing to record
    const int note = event.Data1();
    {
      EngineLock lock(engine.lock);
      const int channel = AdvanceLiveNoteChannel(engine, polyphonicKeyboard);
      LiveNoteOn(engine, channel, engine.song.currentInstrument + 1, note);
    }
    if (afterNote) afterNote(note);
  }
}

}  // namespace sonimox
