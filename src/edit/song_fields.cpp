// The value field table and the two ways a field changes.
#include "edit/song_fields.h"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>

#include "edit/help_ids.h"

namespace sonimox {

namespace {

// Where a field lives, resolved from the current selections.
struct Place {
  // Resolve fills in only the owner's index, so the other one keeps its -1. MergeKey includes
  // both, which keeps a Subsong field and an Instrument field from ever sharing a key.
  int subsong = -1, instrument = -1, slot = 0, index = 0;
};

// Converts the already limited int to the member's own type, so one Set works for every member
// type in the table.
template <typename F>
void Store(F& field, int value) {
  field = static_cast<std::remove_reference_t<F>>(value);
}

// Get and Set go through the member pointer. Name names the whole member of that Subsong as the
// step's region before the value is stored.
template <auto M>
struct SubsongField {
  static int Get(const Song& s, const Place& p) { return int(s.subsongs[size_t(p.subsong)].*M); }
  static void Set(Song& s, const Place& p, int v) { Store(s.subsongs[size_t(p.subsong)].*M, v); }
  static void Name(EditStep& step, const Place& p) { step.SubsongMember<M>(p.subsong); }
};

// Only one element changes, but the region named is still the whole array member. Changing the
// echo level of one channel therefore records the Subsong's whole echo member.
template <auto M>
struct SubsongArrayField {
  static int Get(const Song& s, const Place& p) { return int((s.subsongs[size_t(p.subsong)].*M)[size_t(p.index)]); }
  static void Set(Song& s, const Place& p, int v) { Store((s.subsongs[size_t(p.subsong)].*M)[size_t(p.index)], v); }
  static void Name(EditStep& step, const Place& p) { step.SubsongMember<M>(p.subsong); }
};

template <auto M>
struct InstrumentField {
  static int Get(const Song& s, const Place& p) { return int(s.Instr(p.instrument).*M); }
  static void Set(Song& s, const Place& p, int v) { Store(s.Instr(p.instrument).*M, v); }
  static void Name(EditStep& step, const Place& p) { step.InstrumentMember<M>(p.instrument); }
};

// As InstrumentField, but Get and Set work on element p.index of the array member, while the
// region named is the whole member.
template <auto M>
struct InstrumentArrayField {
  static int Get(const Song& s, const Place& p) { return int((s.Instr(p.instrument).*M)[size_t(p.index)]); }
  static void Set(Song& s, const Place& p, int v) { Store((s.Instr(p.instrument).*M)[size_t(p.index)], v); }
  static void Name(EditStep& step, const Place& p) { step.InstrumentMember<M>(p.instrument); }
};

// Whichever slot p.slot picks, the region named is the Instrument's whole effects member.
template <auto M>
struct EffectField {
  static int Get(const Song& s, const Place& p) { return int(s.Instr(p.instrument).effects[size_t(p.slot)].*M); }
  static void Set(Song& s, const Place& p, int v) { Store(s.Instr(p.instrument).effects[size_t(p.slot)].*M, v); }
  static void Name(EditStep& step, const Place& p) { step.InstrumentMember<&Instrument::effects>(p.instrument); }
};

// The table is picked by the Instrument's arpeggio value, clamped to 0..kArpeggioTables-1, so an
// out-of-range value reads and writes the last table. Step p.index of table t sits at t *
// kArpeggioSteps + p.index in the Song's flat array.
int ArpeggioIndex(const Song& s, const Place& p) {
  const int table = std::clamp<int>(s.Instr(p.instrument).arpeggio, 0, kArpeggioTables - 1);
  return table * kArpeggioSteps + p.index;
}

// The tables live in the Song, not in the Instrument, so Name records them all. A change is heard
// by every Instrument using that table.
struct ArpeggioStepField {
  static int Get(const Song& s, const Place& p) { return s.arpeggioTables[size_t(ArpeggioIndex(s, p))]; }
  static void Set(Song& s, const Place& p, int v) { Store(s.arpeggioTables[size_t(ArpeggioIndex(s, p))], v); }
  static void Name(EditStep& step, const Place&) { step.ArpeggioTables(); }
};

enum class Owner : uint8_t { subsong, instrument };

// One row per SongField. The function pointers let a constexpr table dispatch to the templated
// accessors.
struct Entry {
  SongFieldInfo info;
  Owner owner;
  int indexLimit;  // the index runs 0..indexLimit-1; 1 for fields without one
  int (*get)(const Song&, const Place&);
  void (*set)(Song&, const Place&, int);
  void (*name)(EditStep&, const Place&);
};

template <typename F>
constexpr Entry Make(SongFieldInfo info, Owner owner, int indexLimit = 1) {
  return {info, owner, indexLimit, &F::Get, &F::Set, &F::Name};
}

using R = ValueRule;
using W = WaveFollow;
constexpr Owner kSub = Owner::subsong;
constexpr Owner kIns = Owner::instrument;

// The table is indexed by size_t(field), so its rows must keep the order of SongField. Each info
// is {label, minimum, maximum, rule, step, help, follow}. For example, "Echo delay" moves by 100
// within 2000..60000.
constexpr std::array<Entry, kSongFieldCount> kFields{{
    Make<SubsongField<&Subsong::bpm>>({"Tempo", 10, 300, R::clamp, 1, kHelpBpm, W::none}, kSub),
    Make<SubsongField<&Subsong::groove>>({"Groove", 0, 3, R::clamp, 1, kHelpGroove, W::none}, kSub),
    Make<SubsongField<&Subsong::echoDelay>>({"Echo delay", 2000, 60000, R::clamp, 100, kHelpEchoDelay, W::none},
                                           kSub),
    Make<SubsongField<&Subsong::amplification>>(
        {"Amplification", 20, 999, R::clamp, 10, kHelpAmplification, W::none}, kSub),
    Make<SubsongArrayField<&Subsong::echo>>({"Echo level", 0, 255, R::lowByte, 1, kHelpEchoLevel, W::none}, kSub,
                                            kChannels),
    Make<SubsongArrayField<&Subsong::mute>>({"Mute", 0, 1, R::clamp, 1, kHelpMute, W::none}, kSub, kChannels),

    Make<InstrumentField<&Instrument::waveform>>({"Waveform", 0, 15, R::clamp, 1, kHelpWaveform, W::value}, kIns),
    Make<InstrumentField<&Instrument::wavelength>>(
        {"Wavelength", 32, 256, R::wavelength, 2, kHelpWavelength, W::none}, kIns),
    Make<InstrumentField<&Instrument::masterVolume>>(
        {"Master volume", 0, 255, R::clamp, 1, kHelpMasterVolume, W::none}, kIns),
    Make<InstrumentField<&Instrument::amWave>>({"AM wave", 0, 16, R::clamp, 1, kHelpAmWave, W::positiveValue}, kIns),
    Make<InstrumentField<&Instrument::amSpd>>({"AM speed", 0, 32, R::clamp, 1, kHelpAmSpd, W::none}, kIns),
    Make<InstrumentField<&Instrument::amLoopPoint>>(
        {"AM loop point", 0, 255, R::clamp, 1, kHelpAmLoopPoint, W::none}, kIns),
    Make<InstrumentField<&Instrument::panWave>>(
        {"Pan wave", 0, 16, R::clamp, 1, kHelpPanWave, W::positiveValue}, kIns),
    Make<InstrumentField<&Instrument::panSpd>>({"Pan speed", 0, 32, R::clamp, 1, kHelpPanSpd, W::none}, kIns),
    Make<InstrumentField<&Instrument::panLoopPoint>>(
        {"Pan loop point", 0, 255, R::clamp, 1, kHelpPanLoopPoint, W::none}, kIns),
    Make<InstrumentField<&Instrument::finetune>>({"Finetune", 0, 15, R::clamp, 1, kHelpFinetune, W::none}, kIns),
    Make<InstrumentField<&Instrument::fmWave>>({"FM wave", 0, 16, R::clamp, 1, kHelpFmWave, W::positiveValue}, kIns),
    Make<InstrumentField<&Instrument::fmSpd>>({"FM speed", 0, 32, R::clamp, 1, kHelpFmSpd, W::none}, kIns),
    Make<InstrumentField<&Instrument::fmLoopPoint>>(
        {"FM loop point", 0, 255, R::clamp, 1, kHelpFmLoopPoint, W::none}, kIns),
    Make<InstrumentField<&Instrument::fmDelay>>({"FM delay", 0, 32, R::clamp, 1, kHelpFmDelay, W::none}, kIns),
    Make<InstrumentField<&Instrument::arpeggio>>({"Arpeggio", 0, 15, R::clamp, 1, kHelpArpeggio, W::none}, kIns),
    Make<InstrumentArrayField<&Instrument::resetWave>>(
        {"Reset wave", 0, 1, R::clamp, 1, kHelpResetWave, W::none}, kIns, kWaves),

    Make<EffectField<&EffectSlot::destWave>>({"Destination wave", 0, 15, R::clamp, 1, kHelpDestWave, W::value},
                                             kIns),
    Make<EffectField<&EffectSlot::srcWave1>>({"Source wave 1", 0, 15, R::clamp, 1, kHelpSourceWave, W::value}, kIns),
    Make<EffectField<&EffectSlot::srcWave2>>({"Source wave 2", 0, 15, R::clamp, 1, kHelpSourceWave, W::value}, kIns),
    Make<EffectField<&EffectSlot::oscWave>>(
        {"Oscillation wave", 0, 16, R::clamp, 1, kHelpOscWave, W::positiveValue}, kIns),
    Make<EffectField<&EffectSlot::variable1>>(
        {"Effect variable 1", 0, 255, R::clamp, 1, kHelpEffectVariable, W::none}, kIns),
    Make<EffectField<&EffectSlot::variable2>>(
        {"Effect variable 2", 0, 255, R::clamp, 1, kHelpEffectVariable, W::none}, kIns),
    Make<EffectField<&EffectSlot::fxSpeed>>({"Effect speed", 0, 255, R::clamp, 1, kHelpEffectSpeed, W::none}, kIns),
    Make<EffectField<&EffectSlot::oscSpeed>>(
        {"Oscillation speed", 0, 255, R::clamp, 1, kHelpOscSpeed, W::none}, kIns),
    Make<EffectField<&EffectSlot::type>>({"Effect type", 0, 17, R::clamp, 1, kHelpEffectType, W::none}, kIns),
    Make<EffectField<&EffectSlot::oscSelect>>({"Oscillator variable", 0, 1, R::clamp, 1, kHelpOscSelect, W::none},
                                              kIns),
    Make<EffectField<&EffectSlot::resetEffect>>({"Reset effect", 0, 1, R::clamp, 1, kHelpResetEffect, W::none},
                                                kIns),

    Make<ArpeggioStepField>({"Arpeggio step", -24, 24, R::clamp, 1, kHelpArpeggioStep, W::none}, kIns,
                            kArpeggioSteps),
}};

// The place of a target, or false when the Song has nothing there.
bool Resolve(const Song& song, const EditorState& editor, ValueTarget target, Place& out) {
  const Entry& e = kFields[size_t(target.field)];
  // A field without an index has indexLimit 1, so it accepts index 0 only.
  if (target.index < 0 || target.index >= e.indexLimit) return false;
  out.index = target.index;
  if (e.owner == kSub) {
    // Without a valid current Subsong there is no place: GetValue reads 0 and Apply makes no step.
    if (song.currentSubsong < 0 || song.currentSubsong >= song.SubsongCount()) return false;
    out.subsong = song.currentSubsong;
  } else {
    if (song.currentInstrument < 0 || song.currentInstrument >= song.InstrumentCount()) return false;
    out.instrument = song.currentInstrument;
    // An out-of-range currentEffect edits the nearest slot rather than failing.
    out.slot = std::clamp(editor.currentEffect, 0, kEffectSlots - 1);
  }
  return true;
}

// Rounds down to a power of two from 32 to 256. For example, 200 gives 128, 511 gives 256, and
// anything below 64, negatives included, gives 32.
int Snap(int v) {
  if (v >= 256) return 256;
  if (v >= 128) return 128;
  if (v >= 64) return 64;
  return 32;
}

// The key holds field, index, Subsong, Instrument and slot. Clicking "+" on another channel, or
// after switching Instrument, therefore starts a new undo step. Tempo of Subsong 2 gives "value 0
// 0 2 -1 0".
std::string MergeKey(ValueTarget target, const Place& p) {
  return "value " + std::to_string(int(target.field)) + " " + std::to_string(p.index) + " " +
         std::to_string(p.subsong) + " " + std::to_string(p.instrument) + " " + std::to_string(p.slot);
}

// With step set, `value` is a direction (-1 or +1), not a value. For example, Echo delay 5000 and
// "+" gives 5000 + 1 * 100 = 5100. A wavelength instead halves or doubles: 64 and "-" gives 32.
EditReport Apply(SongDoor& door, ValueTarget target, int value, bool step) {
  const Entry& e = kFields[size_t(target.field)];
  Place place;
  if (!Resolve(door.song, door.editor, target, place)) return {};
  if (step) {
    const int now = e.get(door.song, place);
    if (e.info.rule == ValueRule::wavelength)
      value = value < 0 ? now / 2 : now * 2;
    else
      value = now + value * e.info.step;
  }
  // Typed and stepped values alike go through the rule. Tempo 300 and "+" gives 301, which clamps
  // back to 300, and a wavelength of 256 and "+" gives 512, which snaps back to 256.
  value = LimitValue(target.field, value);
  EditReport report;
  report.help = e.info.help;
  {
    // Only stepped changes get a merge key. A typed value is always its own undo step.
    EditStep edit(door, std::string(e.info.label), step ? MergeKey(target, place) : std::string());
    // The region is named before Set, so the step captures the value as it was before the change.
    e.name(edit, place);
    e.set(door.song, place, value);
    // The engine derives the tick length from the tempo, so it is updated inside the same locked
    // step.
    if (target.field == SongField::bpm) ApplyTempo(door.engine, value);
    // The wave shown follows before the step ends, so that a redo shows it again.
    if (e.info.follow == WaveFollow::value) door.editor.currentWave = value;
    if (e.info.follow == WaveFollow::positiveValue && value > 0) door.editor.currentWave = value - 1;
    // False when the limited value equals the old one (a "+" at the maximum), so nothing is
    // reported as changed.
    report.changed = edit.Commit();
  }
  return report;
}

}  // namespace

const SongFieldInfo& InfoOf(SongField field) { return kFields[size_t(field)].info; }

int GetValue(const Song& song, const EditorState& editor, ValueTarget target) {
  Place place;
  if (!Resolve(song, editor, target, place)) return 0;
  return kFields[size_t(target.field)].get(song, place);
}

// Only clamp uses minimum and maximum. For example, lowByte turns 300 into 44 and -1 into 255, and
// wavelength snaps 100 to 64.
int LimitValue(SongField field, int value) {
  const SongFieldInfo& info = InfoOf(field);
  switch (info.rule) {
    case ValueRule::clamp: return std::clamp(value, info.minimum, info.maximum);
    case ValueRule::lowByte: return value & 0xFF;
    case ValueRule::wavelength: return Snap(value);
  }
  return value;
}

EditReport SetValue(SongDoor& door, ValueTarget target, int value) { return Apply(door, target, value, false); }

// Only the sign of direction counts: any negative is -1, and zero or positive is +1.
EditReport StepValue(SongDoor& door, ValueTarget target, int direction) {
  return Apply(door, target, direction < 0 ? -1 : 1, true);
}

}  // namespace sonimox
