// Per-tick voice modulation: volume from the AM wave, panorama, arpeggio, FM with delay, pitch slide.
#include "engine/voice.h"
#include "engine/voice_access.h"
#include "engine/wrap32.h"

namespace sonimox {

namespace {

// Advances a modulation cursor: past the wave's end it restarts from the loop point, and if even
// that lies beyond the end, at the loop point itself.
int AdvanceCursor(int pos, int spd, int loop) {
  pos = wrap::Add(pos, spd);
  if (pos >= kWavePoints) {
    pos = wrap::Add(pos - kWavePoints, loop);
    if (pos >= kWavePoints) pos = loop;
  }
  return pos;
}

// A point of a modulation wave named 1-based (1..16); 0 for a field or cursor outside its range.
int32_t ModulationPoint(const ChannelState& ch, int waveField, int pos) {
  return WorkWavePoint(ch, waveField - 1, pos);
}

}  // namespace

void modulateChannel(PlaybackEngine& engine, int channel) {
  if (!voice::ValidChannel(channel)) return;
  ChannelState& ch = engine.channels[size_t(channel)];
  const Instrument* instr = voice::ChannelInstrument(engine, ch);
  if (instr == nullptr) return;

  // Volume, -10000 (silent) .. 0: a high AM point means a quiet note.
  int32_t a = 0;
  if (instr->amWave != 0) {
    ch.amPos = AdvanceCursor(ch.amPos, instr->amSpd, instr->amLoopPoint);
    const int32_t s = ModulationPoint(ch, instr->amWave, ch.amPos);
    a = -((s + 32768) / 6);
    if (a < -10000) a = -10000;
  }
  const int32_t scaled = wrap::Mul(instr->masterVolume, a + 10000) >> 8;
  ch.volume = wrap::Sub(wrap::Mul(scaled, engine.globalVolume) >> 8, 10000);

  // Panorama -256 .. 255.
  if (instr->panWave != 0) {
    ch.panPos = AdvanceCursor(ch.panPos, instr->panSpd, instr->panLoopPoint);
    ch.pan = ModulationPoint(ch, instr->panWave, ch.panPos) >> 7;
  } else {
    ch.pan = 0;
  }

  // Arpeggio: the step advances every tick, whatever the table.
  int32_t offset = 0;
  if (instr->arpeggio >= 0 && instr->arpeggio < kArpeggioTables)
    offset = engine.song.arpeggioTables[size_t(instr->arpeggio * kArpeggioSteps + (ch.arpStep & 15))];
  ch.arpStep = (ch.arpStep + 1) & 15;

  int32_t f = FrequencyAt(engine, instr->finetune, wrap::Add(ch.note, offset));

  // FM waits fmDelayCount ticks after a note-on with an instrument number; positive points lower f.
  if (ch.fmDelayCount != 0) {
    ch.fmDelayCount = wrap::Sub(ch.fmDelayCount, 1);
  } else if (instr->fmWave != 0) {
    ch.fmPos = AdvanceCursor(ch.fmPos, instr->fmSpd, instr->fmLoopPoint);
    f = wrap::Sub(f, ModulationPoint(ch, instr->fmWave, ch.fmPos));
  }
  ch.freq = wrap::Add(f, ch.bend);

  // Pitch slide after the frequency is stored, so it shows from the next tick. A speed pointing
  // away from the target leaves the offset where it is.
  const int32_t v = ch.bendSpeed, t = ch.bendTarget;
  if (v > 0 && ch.bend < t) {
    ch.bend = wrap::Add(ch.bend, v);
    if (ch.bend > t) ch.bend = t;
  } else if (v < 0 && ch.bend > t) {
    ch.bend = wrap::Add(ch.bend, v);
    if (ch.bend < t) ch.bend = t;
  }
}

}  // namespace sonimox
