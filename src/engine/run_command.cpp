// Pattern commands: the PITCHBEND set-up and the CHNG writes into the Instrument and the Subsong.
#include <algorithm>

#include "model/pattern_commands.h"
#include "engine/voice.h"
#include "engine/voice_access.h"

namespace sonimox {

namespace {

// The glide runs in modulateChannel; here only its start, target and speed are set.
void StartPitchBend(PlaybackEngine& engine, ChannelState& ch, const Instrument& instr, int note, int target,
                    int speed) {
  const int ft = instr.finetune;
  int32_t start;
  // A previous bend's target (bendNote, 0 when there is none) becomes the start of the new glide
  // and the channel's note; otherwise the glide starts at the cell's note.
  if (ch.bendNote != 0) {
    ch.note = ch.bendNote;
    start = FrequencyAt(engine, ft, ch.bendNote);
  } else {
    start = FrequencyAt(engine, ft, note);
  }
  ch.bend = 0;
  // Stored as a distance from the start frequency, with bend counting up from 0 toward it.
  ch.bendTarget = FrequencyAt(engine, ft, target) - start;
  // A speed of 3 gives a bendSpeed of 60.
  ch.bendSpeed = speed * 20;
  // Remembered so that the next PITCHBEND on this channel starts from this target.
  ch.bendNote = target;
}

// Four lengths by range: above 192 gives 256, 97..192 gives 128, 49..96 gives 64, and anything
// lower, zero and negatives included, gives 32; e.g. 100 gives 128.
int16_t WavelengthFor(int p) {
  return p > 192 ? 256 : p > 96 ? 128 : p > 48 ? 64 : 32;
}

// Copies v into the one field named. OscSelect and ResetEffect keep only the low 8 bits (300
// becomes 44), and a field not listed leaves the slot unchanged.
void WriteEffectField(EffectSlot& slot, CommandField field, int32_t v) {
  switch (field) {
    case CommandField::DestWave:
      slot.destWave = v;
      break;
    case CommandField::SrcWave1:
      slot.srcWave1 = v;
      break;
    case CommandField::SrcWave2:
      slot.srcWave2 = v;
      break;
    case CommandField::OscWave:
      slot.oscWave = v;
      break;
    case CommandField::Variable1:
      slot.variable1 = v;
      break;
    case CommandField::Variable2:
      slot.variable2 = v;
      break;
    case CommandField::FxSpeed:
      slot.fxSpeed = v;
      break;
    case CommandField::OscSpeed:
      slot.oscSpeed = v;
      break;
    case CommandField::OscSelect:
      slot.oscSelect = static_cast<uint8_t>(v);
      break;
    case CommandField::Type:
      slot.type = v;
      break;
    case CommandField::ResetEffect:
      slot.resetEffect = static_cast<uint8_t>(v);
      break;
    default:
      break;
  }
}

}  // namespace

// Does nothing for an invalid channel, a command outside the table, or a channel whose instrument
// lookup gives null. The command's table entry says which field it writes and how its parameter is
// capped.
void RunCommand(PlaybackEngine& engine, int note, int command, int param, int bendSpeed, int channel) {
  if (!voice::ValidChannel(channel) || command < 0 || command >= kPatternCommandCount) return;
  ChannelState& ch = engine.channels[size_t(channel)];
  Instrument* instr = voice::ChannelInstrument(engine, ch);
  if (instr == nullptr) return;

  const PatternCommandInfo& info = kPatternCommands[size_t(command)];
  // A non-negative limit caps the parameter from above only (limit 63 and param 100 give 63); a
  // negative limit leaves it as it is.
  const int v = info.limit >= 0 ? std::min(param, int{info.limit}) : param;
  // The 16-bit Instrument fields take the low 16 bits of the capped value.
  const auto v16 = static_cast<int16_t>(v);
  switch (info.field) {
    case CommandField::None:
    case CommandField::ExternalEvent:
      break;
    case CommandField::PitchBend:
      // The target note here, and the Wavelength choice below, use the raw param, not the capped
      // value.
      StartPitchBend(engine, ch, *instr, note, param, bendSpeed);
      break;
    case CommandField::Waveform:
      instr->waveform = v16;
      break;
    case CommandField::Wavelength:
      instr->wavelength = WavelengthFor(param);
      break;
    case CommandField::MasterVolume:
      instr->masterVolume = v16;
      break;
    case CommandField::AmWave:
      instr->amWave = v16;
      break;
    case CommandField::AmSpd:
      instr->amSpd = v16;
      break;
    case CommandField::AmLoopPoint:
      instr->amLoopPoint = v16;
      break;
    case CommandField::Finetune:
      instr->finetune = v16;
      break;
    case CommandField::FmWave:
      instr->fmWave = v16;
      break;
    case CommandField::FmSpd:
      instr->fmSpd = v16;
      break;
    case CommandField::FmLoopPoint:
      instr->fmLoopPoint = v16;
      break;
    case CommandField::FmDelay:
      instr->fmDelay = v16;
      break;
    case CommandField::Arpeggio:
      instr->arpeggio = v16;
      break;
    case CommandField::ResetWave:
      // The table entry's index picks which resetWave entry is written.
      instr->resetWave[size_t(info.index)] = static_cast<uint8_t>(v);
      break;
    case CommandField::Bpm:
    case CommandField::Groove: {
      Song& song = engine.song;
      // Without a valid current Subsong, BPM and groove commands are dropped.
      if (song.currentSubsong < 0 || size_t(song.currentSubsong) >= song.subsongs.size()) break;
      Subsong& sub = song.CurrentSubsong();
      if (info.field == CommandField::Groove) {
        // AdvanceRow reads this at each row, so the groove takes effect from the next row.
        sub.groove = v;
      } else {
        // Clamped to 10..220 (250 gives 220) and applied to the tick length at once.
        sub.bpm = std::clamp(param, 10, 220);
        ApplyTempo(engine, sub.bpm);
      }
      break;
    }
    default:
      // Every remaining field belongs to an effect slot, and the table entry's index chooses the
      // slot.
      WriteEffectField(instr->effects[size_t(info.index)], info.field, v);
      break;
  }
}

}  // namespace sonimox
