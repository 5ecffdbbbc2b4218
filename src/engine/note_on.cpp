// Note-on: restart pitch, arpeggio and modulation; with an instrument number, load the Instrument.
#include "engine/voice.h"
#include "engine/voice_access.h"

namespace sonimox {

void ResetEffectState(EffectState& state) {
  state.position = 0;
  state.oscPos = 0;
  state.y1 = state.y2 = 0;
  state.svfHigh = state.svfBand = state.svfLow = 0;
}

namespace {

// The frames a channel plays for an Instrument, or none.
const std::vector<int16_t>* SampleFramesOf(const Song& song, int instrument) {
  const std::vector<int16_t>* frames = PlayedSample(song, instrument);
  return frames && !frames->empty() ? frames : nullptr;
}

// 24.8 fixed point of a frame index; every int32 frame index fits.
int64_t ToFixed24_8(int32_t frames) {
  return int64_t{frames} * 256;
}
static_assert(int64_t{INT32_MAX} * 256 < INT64_MAX / 2, "room for a step beyond any end point");

void LoadInstrument(PlaybackEngine& engine, ChannelState& ch, int index) {
  const Instrument& instr = engine.song.Instr(index);
  ch.sampleData = SampleFramesOf(engine.song, index);
  ch.samplePos = ToFixed24_8(instr.startPoint);
  ch.loopPos = ToFixed24_8(instr.loopPoint);
  ch.endPos = ToFixed24_8(instr.endPoint);
  ch.loopFlg = instr.loopFlg;
  ch.bidirLoopFlg = instr.bidirLoopFlg;
  ch.direction = 0;
  ch.fmDelayCount = instr.fmDelay;
  // Waves whose flag is clear keep what earlier notes, of any Instrument, left in them.
  for (int w = 0; w < kWaves; ++w)
    if (instr.resetWave[size_t(w)] != 0) ch.workWaves[size_t(w)] = instr.waves[size_t(w)];
  ch.instrument = index;
}

}  // namespace

void NoteOn(PlaybackEngine& engine, int channel, int instrument, int note) {
  if (!voice::ValidChannel(channel)) return;
  if (instrument < 0 || instrument > voice::UsableInstrumentCount(engine.song)) return;
  ChannelState& ch = engine.channels[size_t(channel)];
  if (ch.instrument == -1 && instrument == 0) return;

  ch.arpStep = ch.amPos = ch.panPos = ch.fmPos = 0;
  ch.note = note;
  ch.freq = 0;
  ch.bendNote = note;
  ch.bend = ch.bendTarget = ch.bendSpeed = 0;
  engine.lastNoteChannel = channel;
  if (instrument != 0) LoadInstrument(engine, ch, instrument - 1);

  const Instrument* instr = voice::ChannelInstrument(engine, ch);
  if (instr == nullptr) return;
  for (int k = 0; k < kEffectSlots; ++k) {
    const EffectSlot& slot = instr->effects[size_t(k)];
    if (slot.type != 0 && slot.resetEffect != 0) ResetEffectState(ch.effectState[size_t(k)]);
  }
}

}  // namespace sonimox
