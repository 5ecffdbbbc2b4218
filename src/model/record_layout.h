// Byte sizes and field offsets of the records as they are stored on disk (little-endian).
// The in-memory types differ (vectors, owned arrays); the file code serialises field by field
// at these offsets.
#pragma once

#include <cstddef>

namespace sonimox::record {

// SongHeader: 52 bytes.
namespace header {
inline constexpr size_t kVersion = 0;          // int16
inline constexpr size_t kPadding = 2;          // 2 bytes
inline constexpr size_t kPatternCount = 4;     // int32
inline constexpr size_t kSubsongCount = 8;     // int32
inline constexpr size_t kInstrumentCount = 12; // int32
inline constexpr size_t kReserved = 16;        // 36 bytes
inline constexpr size_t kReservedSize = 36;
inline constexpr size_t kSize = 52;
static_assert(kReserved + kReservedSize == kSize);
}  // namespace header

// LayoutEntry: 4 bytes (pattern int16, length int16).
namespace layout_entry {
inline constexpr size_t kPattern = 0;
inline constexpr size_t kLength = 2;
inline constexpr size_t kSize = 4;
}  // namespace layout_entry

// PatternCell: 5 bytes; a pattern is 64 of them.
namespace cell {
inline constexpr size_t kNote = 0;
inline constexpr size_t kParam = 1;
inline constexpr size_t kInstrument = 2;
inline constexpr size_t kBendSpeed = 3;
inline constexpr size_t kCommand = 4;
inline constexpr size_t kSize = 5;
inline constexpr size_t kPatternSize = 64 * kSize;
static_assert(kPatternSize == 320);
}  // namespace cell

// Subsong: 180 bytes.
namespace subsong {
inline constexpr size_t kLayoutPlaceholder = 0;  // 16 x 4 bytes, written as zero
inline constexpr size_t kMute = 64;              // 16 x uint8
inline constexpr size_t kBpm = 80;
inline constexpr size_t kGroove = 84;
inline constexpr size_t kStartBar = 88;
inline constexpr size_t kStartRow = 92;
inline constexpr size_t kEndBar = 96;
inline constexpr size_t kEndRow = 100;
inline constexpr size_t kLoopBar = 104;
inline constexpr size_t kLoopRow = 108;
inline constexpr size_t kSongLoop = 112;       // int16
inline constexpr size_t kName = 114;           // 32 chars
inline constexpr size_t kChannelCount = 146;   // int16
inline constexpr size_t kEchoDelay = 148;      // uint16
inline constexpr size_t kEcho = 150;           // 16 x uint8
inline constexpr size_t kAmplification = 166;  // int16
inline constexpr size_t kReserved = 168;       // 12 bytes
inline constexpr size_t kSize = 180;
static_assert(kMute == kLayoutPlaceholder + 16 * 4);
static_assert(kBpm == kMute + 16);
static_assert(kName == kSongLoop + 2 && kChannelCount == kName + 32);
static_assert(kEcho == kEchoDelay + 2 && kAmplification == kEcho + 16);
static_assert(kReserved + 12 == kSize);
}  // namespace subsong

// EffectSlot: 40 bytes inside the Instrument.
namespace effect_slot {
inline constexpr size_t kDestWave = 0;
inline constexpr size_t kSrcWave1 = 4;
inline constexpr size_t kSrcWave2 = 8;
inline constexpr size_t kOscWave = 12;
inline constexpr size_t kVariable1 = 16;
inline constexpr size_t kVariable2 = 20;
inline constexpr size_t kFxSpeed = 24;
inline constexpr size_t kOscSpeed = 28;
inline constexpr size_t kType = 32;
inline constexpr size_t kOscSelect = 36;    // uint8
inline constexpr size_t kResetEffect = 37;  // uint8
inline constexpr size_t kPadding = 38;      // 2 bytes
inline constexpr size_t kSize = 40;
static_assert(kType == kDestWave + 8 * 4 && kPadding + 2 == kSize);
}  // namespace effect_slot

// Instrument: 8712 bytes, followed on disk by sampleSize bytes of frames when present.
namespace instrument {
inline constexpr size_t kVersion = 0;
inline constexpr size_t kName = 2;  // 32 chars
inline constexpr size_t kWaveform = 34;
inline constexpr size_t kWavelength = 36;
inline constexpr size_t kMasterVolume = 38;
inline constexpr size_t kAmWave = 40;
inline constexpr size_t kAmSpd = 42;
inline constexpr size_t kAmLoopPoint = 44;
inline constexpr size_t kFinetune = 46;
inline constexpr size_t kFmWave = 48;
inline constexpr size_t kFmSpd = 50;
inline constexpr size_t kFmLoopPoint = 52;
inline constexpr size_t kFmDelay = 54;
inline constexpr size_t kArpeggio = 56;
inline constexpr size_t kResetWave = 58;  // 16 x uint8
inline constexpr size_t kPanWave = 74;
inline constexpr size_t kPanSpd = 76;
inline constexpr size_t kPanLoopPoint = 78;
inline constexpr size_t kReserved1 = 80;  // 12 bytes
inline constexpr size_t kEffects = 92;    // 4 x 40 bytes
inline constexpr size_t kSampleName = 252;  // 192 chars
inline constexpr size_t kReserved2 = 444;   // 50 bytes
inline constexpr size_t kSharedSample = 494;
inline constexpr size_t kLoopFlg = 496;
inline constexpr size_t kBidirLoopFlg = 498;
inline constexpr size_t kStartPoint = 500;  // int32
inline constexpr size_t kLoopPoint = 504;   // int32
inline constexpr size_t kEndPoint = 508;    // int32
inline constexpr size_t kSampleData = 512;  // 4 bytes: nonzero when sample data follows
inline constexpr size_t kSampleSize = 516;  // int32, bytes
inline constexpr size_t kWaves = 520;       // 16 x 256 x int16
inline constexpr size_t kWaveBytes = 512;
inline constexpr size_t kSize = 8712;
static_assert(kResetWave + 16 == kPanWave);
static_assert(kEffects == kReserved1 + 12);
static_assert(kSampleName == kEffects + 4 * effect_slot::kSize);
static_assert(kReserved2 == kSampleName + 192 && kSharedSample == kReserved2 + 50);
static_assert(kWaves == kSampleSize + 4);
static_assert(kWaves + 16 * kWaveBytes == kSize);
}  // namespace instrument

}  // namespace sonimox::record
