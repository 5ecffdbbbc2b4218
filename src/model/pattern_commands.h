// The 77 pattern commands: number, the name the pattern editor shows, and the field each one writes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace sonimox {

// Commands are numbered 0..76, and command n's entry sits at index n of kPatternCommands. This
// count is therefore both the table size and the first number that is not a command.
inline constexpr int kPatternCommandCount = 77;

// What a command writes. The effect-slot fields follow one another in the order of their commands.
enum class CommandField : uint8_t {
  // Enumerators None..ResetEffect have the same values as commands 0..24, the commands of slot 0.
  // After that the values and command numbers part: ResetWave is 25 while its commands are 58..73.
  // So a command is mapped to its field through kPatternCommands, never by casting the command
  // number to this enum.
  None,
  PitchBend,
  Waveform,
  Wavelength,
  MasterVolume,
  AmWave,
  AmSpd,
  AmLoopPoint,
  Finetune,
  FmWave,
  FmSpd,
  FmLoopPoint,
  FmDelay,
  Arpeggio,
  DestWave,  // effect slot fields, DestWave .. ResetEffect
  SrcWave1,
  SrcWave2,
  OscWave,
  Variable1,
  Variable2,
  FxSpeed,
  OscSpeed,
  OscSelect,
  Type,
  ResetEffect,
  ResetWave,  // the Instrument's resetWave flag of one wave
  Bpm,        // the current Subsong's tempo
  Groove,     // the current Subsong's groove
  ExternalEvent,
};

// One row of kPatternCommands. The row at index n describes command n, so the row itself stores no
// command number.
struct PatternCommandInfo {
  std::string_view name;
  CommandField field;
  // For the effect fields the index picks the slot. For example, command 36 has field DestWave and
  // index 2, which is the slot the editor shows as EFF#3.
  int8_t index;   // effect slot 0..3, or wave 0..15 for ResetWave; -1 otherwise
  // Example: an EFF TYPE command has limit 17, so a parameter of 20 is stored as 17 and 9 is
  // stored as 9. OSCSELECT, RESETEFFECT and RESET WAVE have limit 1, so a parameter of 0 stays 0
  // and any nonzero parameter becomes 1.
  int16_t limit;  // the parameter is stored as min(p, limit); -1 = stored as it is (or see RunCommand)
};

// Command n is kPatternCommands[n].
inline constexpr std::array<PatternCommandInfo, kPatternCommandCount> kPatternCommands{{
    {"NONE", CommandField::None, -1, -1},                          // 0
    {"PITCHBEND", CommandField::PitchBend, -1, -1},                // 1
    {"CHNG WAVEFORM", CommandField::Waveform, -1, 15},             // 2
    {"CHNG WAVELENGTH", CommandField::Wavelength, -1, -1},         // 3
    {"CHNG MASTER VOL", CommandField::MasterVolume, -1, -1},       // 4
    {"CHNG AMWAVE", CommandField::AmWave, -1, 15},                 // 5
    {"CHNG AMSPD", CommandField::AmSpd, -1, -1},                   // 6
    {"CHNG AMLPPOINT", CommandField::AmLoopPoint, -1, -1},         // 7
    {"CHNG FINETUNE", CommandField::Finetune, -1, 15},             // 8
    {"CHNG FMWAVE", CommandField::FmWave, -1, 15},                 // 9
    {"CHNG FMSPD", CommandField::FmSpd, -1, -1},                   // 10
    {"CHNG FMLPPOINT", CommandField::FmLoopPoint, -1, -1},         // 11
    {"CHNG FMDELAY", CommandField::FmDelay, -1, -1},               // 12
    {"CHNG ARPEGGIO", CommandField::Arpeggio, -1, 15},             // 13
    {"CHNG EFF#1 DESTWAVE", CommandField::DestWave, 0, 15},        // 14
    {"CHNG EFF#1 SRCWAVE1", CommandField::SrcWave1, 0, 15},        // 15
    {"CHNG EFF#1 SRCWAVE2", CommandField::SrcWave2, 0, 15},        // 16
    {"CHNG EFF#1 OSCWAVE", CommandField::OscWave, 0, 15},          // 17
    {"CHNG EFF#1 VARIABLE1", CommandField::Variable1, 0, -1},      // 18
    {"CHNG EFF#1 VARIABLE2", CommandField::Variable2, 0, -1},      // 19
    {"CHNG EFF#1 FXSPEED", CommandField::FxSpeed, 0, -1},          // 20
    {"CHNG EFF#1 OSCSPEED", CommandField::OscSpeed, 0, -1},        // 21
    {"CHNG EFF#1 OSCSELECT", CommandField::OscSelect, 0, 1},       // 22
    {"CHNG EFF#1 TYPE", CommandField::Type, 0, 17},                // 23
    {"CHNG EFF#1 RESETEFFECT", CommandField::ResetEffect, 0, 1},   // 24
    {"CHNG EFF#2 DESTWAVE", CommandField::DestWave, 1, 15},        // 25
    {"CHNG EFF#2 SRCWAVE1", CommandField::SrcWave1, 1, 15},        // 26
    {"CHNG EFF#2 SRCWAVE2", CommandField::SrcWave2, 1, 15},        // 27
    {"CHNG EFF#2 OSCWAVE", CommandField::OscWave, 1, 15},          // 28
    {"CHNG EFF#2 VARIABLE1", CommandField::Variable1, 1, -1},      // 29
    {"CHNG EFF#2 VARIABLE2", CommandField::Variable2, 1, -1},      // 30
    {"CHNG EFF#2 FXSPEED", CommandField::FxSpeed, 1, -1},          // 31
    {"CHNG EFF#2 OSCSPEED", CommandField::OscSpeed, 1, -1},        // 32
    {"CHNG EFF#2 OSCSELECT", CommandField::OscSelect, 1, 1},       // 33
    {"CHNG EFF#2 TYPE", CommandField::Type, 1, 17},                // 34
    {"CHNG EFF#2 RESETEFFECT", CommandField::ResetEffect, 1, 1},   // 35
    {"CHNG EFF#3 DESTWAVE", CommandField::DestWave, 2, 15},        // 36
    {"CHNG EFF#3 SRCWAVE1", CommandField::SrcWave1, 2, 15},        // 37
    {"CHNG EFF#3 SRCWAVE2", CommandField::SrcWave2, 2, 15},        // 38
    {"CHNG EFF#3 OSCWAVE", CommandField::OscWave, 2, 15},          // 39
    {"CHNG EFF#3 VARIABLE1", CommandField::Variable1, 2, -1},      // 40
    {"CHNG EFF#3 VARIABLE2", CommandField::Variable2, 2, -1},      // 41
    {"CHNG EFF#3 FXSPEED", CommandField::FxSpeed, 2, -1},          // 42
    {"CHNG EFF#3 OSCSPEED", CommandField::OscSpeed, 2, -1},        // 43
    {"CHNG EFF#3 OSCSELECT", CommandField::OscSelect, 2, 1},       // 44
    {"CHNG EFF#3 TYPE", CommandField::Type, 2, 17},                // 45
    {"CHNG EFF#3 RESETEFFECT", CommandField::ResetEffect, 2, 1},   // 46
    {"CHNG EFF#4 DESTWAVE", CommandField::DestWave, 3, 15},        // 47
    {"CHNG EFF#4 SRCWAVE1", CommandField::SrcWave1, 3, 15},        // 48
    {"CHNG EFF#4 SRCWAVE2", CommandField::SrcWave2, 3, 15},        // 49
    {"CHNG EFF#4 OSCWAVE", CommandField::OscWave, 3, 15},          // 50
    {"CHNG EFF#4 VARIABLE1", CommandField::Variable1, 3, -1},      // 51
    {"CHNG EFF#4 VARIABLE2", CommandField::Variable2, 3, -1},      // 52
    {"CHNG EFF#4 FXSPEED", CommandField::FxSpeed, 3, -1},          // 53
    {"CHNG EFF#4 OSCSPEED", CommandField::OscSpeed, 3, -1},        // 54
    {"CHNG EFF#4 OSCSELECT", CommandField::OscSelect, 3, 1},       // 55
    {"CHNG EFF#4 TYPE", CommandField::Type, 3, 17},                // 56
    {"CHNG EFF#4 RESETEFFECT", CommandField::ResetEffect, 3, 1},   // 57
    {"CHNG RESET WAVE #1", CommandField::ResetWave, 0, 1},         // 58
    {"CHNG RESET WAVE #2", CommandField::ResetWave, 1, 1},         // 59
    {"CHNG RESET WAVE #3", CommandField::ResetWave, 2, 1},         // 60
    {"CHNG RESET WAVE #4", CommandField::ResetWave, 3, 1},         // 61
    {"CHNG RESET WAVE #5", CommandField::ResetWave, 4, 1},         // 62
    {"CHNG RESET WAVE #6", CommandField::ResetWave, 5, 1},         // 63
    {"CHNG RESET WAVE #7", CommandField::ResetWave, 6, 1},         // 64
    {"CHNG RESET WAVE #8", CommandField::ResetWave, 7, 1},         // 65
    {"CHNG RESET WAVE #9", CommandField::ResetWave, 8, 1},         // 66
    {"CHNG RESET WAVE #10", CommandField::ResetWave, 9, 1},        // 67
    {"CHNG RESET WAVE #11", CommandField::ResetWave, 10, 1},       // 68
    {"CHNG RESET WAVE #12", CommandField::ResetWave, 11, 1},       // 69
    {"CHNG RESET WAVE #13", CommandField::ResetWave, 12, 1},       // 70
    {"CHNG RESET WAVE #14", CommandField::ResetWave, 13, 1},       // 71
    {"CHNG RESET WAVE #15", CommandField::ResetWave, 14, 1},       // 72
    {"CHNG RESET WAVE #16", CommandField::ResetWave, 15, 1},       // 73
    {"CHNG BPM", CommandField::Bpm, -1, -1},                       // 74
    {"CHNG GROOVE", CommandField::Groove, -1, 3},                  // 75
    {"FIRE EXTERNAL EVENT", CommandField::ExternalEvent, -1, -1},  // 76
}};

// Command numbers that code and tests name directly.
inline constexpr uint8_t kCmdNone = 0;
// Each constant equals the index of its row in kPatternCommands. The static_asserts at the end
// check two of them, kCmdBpm and kCmdFireExternalEvent, against the table.
inline constexpr uint8_t kCmdPitchBend = 1;
inline constexpr uint8_t kCmdWaveform = 2;
inline constexpr uint8_t kCmdWavelength = 3;
inline constexpr uint8_t kCmdMasterVolume = 4;
inline constexpr uint8_t kCmdAmWave = 5;
inline constexpr uint8_t kCmdAmSpd = 6;
inline constexpr uint8_t kCmdAmLoopPoint = 7;
inline constexpr uint8_t kCmdFinetune = 8;
inline constexpr uint8_t kCmdFmWave = 9;
inline constexpr uint8_t kCmdFmSpd = 10;
inline constexpr uint8_t kCmdFmLoopPoint = 11;
inline constexpr uint8_t kCmdFmDelay = 12;
inline constexpr uint8_t kCmdArpeggio = 13;
// These follow the block of sixteen RESET WAVE commands, which ends at 73.
inline constexpr uint8_t kCmdBpm = 74;
inline constexpr uint8_t kCmdGroove = 75;
inline constexpr uint8_t kCmdFireExternalEvent = 76;

// The command that writes `field` (DestWave .. ResetEffect) of effect slot `slot` (0..3).
constexpr uint8_t EffectCommand(int slot, CommandField field) {
  // Each slot spans 11 consecutive commands, DestWave..ResetEffect, starting at 14. The field's
  // distance from DestWave gives its place in the slot, which relies on the enum listing those
  // fields in table order. Example: slot 2, Type gives 14 + 22 + 9 = 45, which is CHNG EFF#3 TYPE.
  // Neither argument is range-checked.
  return static_cast<uint8_t>(14 + 11 * slot +
                              (static_cast<int>(field) - static_cast<int>(CommandField::DestWave)));
}
// The command that sets the resetWave flag of wave `wave` (0..15).
constexpr uint8_t ResetWaveCommand(int wave) {
  // The RESET WAVE commands follow the last effect command (57). So wave 0 gives 58 and wave 15
  // gives 73. The wave argument is not checked.
  return static_cast<uint8_t>(58 + wave);
}

// The name of a command, or an empty name for a number outside 0..76.
constexpr std::string_view PatternCommandName(int command) {
  // Any int outside 0..76, such as -1 or a raw cell byte like 200, yields the empty view without
  // indexing the table.
  return command >= 0 && command < kPatternCommandCount ? kPatternCommands[size_t(command)].name
                                                        : std::string_view{};
}

// These run at compile time. They tie EffectCommand, ResetWaveCommand and the kCmd constants to
// the table, so reordering rows or enumerators without updating them stops the build.
static_assert(kPatternCommands[EffectCommand(0, CommandField::DestWave)].name == "CHNG EFF#1 DESTWAVE");
static_assert(kPatternCommands[EffectCommand(3, CommandField::ResetEffect)].name == "CHNG EFF#4 RESETEFFECT");
static_assert(kPatternCommands[ResetWaveCommand(15)].name == "CHNG RESET WAVE #16");
static_assert(kPatternCommands[kCmdBpm].field == CommandField::Bpm);
static_assert(kPatternCommands[kCmdFireExternalEvent].name == "FIRE EXTERNAL EVENT");

}  // namespace sonimox
