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

// NoteOn; returns whether the note started (false when it was ignored).
bool StartNote(PlaybackEngine& engine, int channel, int instrument, int note) {
  if (!voice::ValidChannel(channel)) return false;
  if (instrument < 0 || instrument > voice::UsableInstrumentCount(engine.song)) return false;
  ChannelState& ch = engine.channels[size_t(channel)];
  if (ch.instrument == -1 && instrument == 0) return false;

  ch.arpStep = ch.amPos = ch.panPos = ch.fmPos = 0;
  ch.note = note;
  ch.freq = 0;
  ch.bendNote = note;
  ch.bend = ch.bendTarget = ch.bendSpeed = 0;
  ch.releasePos = -1;
  engine.lastNoteChannel = channel;
  if (instrument != 0) LoadInstrument(engine, ch, instrument - 1);

  const Instrument* instr = voice::ChannelInstrument(engine, ch);
  if (instr == nullptr) return true;
  for (int k = 0; k < kEffectSlots; ++k) {
    const EffectSlot& slot = instr->effects[size_t(k)];
    if (slot.type != 0 && slot.resetEffect != 0) ResetEffectState(ch.effectState[size_t(k)]);
  }
  return true;
}

}  // namespace

void NoteOn(PlaybackEngine& engine, int channel, int instrument, int note) {
  StartNote(engine, channel, instrument, note);
}

void LiveNoteOn(PlaybackEngine& engine, int channel, int instrument, int note) {
  if (!StartNote(engine, channel, instrument, note)) return;
  if (channel >= engine.channelsInUse || engine.frameCountdown == 0) return;
  if (engine.channels[size_t(channel)].instrument == -1) return;
  // What EngineTick does for a channel after its row; the effects draw their random numbers now,
  // where the note's own tick would have drawn them.
  modulateChannel(engine, channel);
  applyWaveEffects(engine, channel);
}

void ReleaseVoice(PlaybackEngine& engine, int channel) {
  if (!voice::ValidChannel(channel)) return;
  ChannelState& ch = engine.channels[size_t(channel)];
  if (ch.instrument == -1 || ch.releasePos >= 0) return;
  ch.releasePos = 0;
}

}  // namespace sonimox
