// The playback engine: its state, the 16 voices, the engine lock and the sequencer controls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "model/song.h"

namespace sonimox {

inline constexpr int kOutputRate = 44100;       // frames per second
inline constexpr uint16_t kDefaultTickFrames = 2200;  // samplesPerTick for tempo 0 and after audio start
inline constexpr int kFreqRows = 16;             // fine-tune rows of the frequency table
inline constexpr int kFreqColumns = 128;         // notes per row
// Frames over which a released voice fades to silence: 5.8 ms, long enough not to click, short
// enough to end a note at once. The gains fall by 1/256 of their value per frame.
inline constexpr int kReleaseFrames = 256;
static_assert(kReleaseFrames == 256, "the release ramp's factor is in 1/256 (mixer.cpp)");

// Pseudo-random numbers 0..32767: x = x * 214013 + 2531011 (mod 2^32), result (x >> 16) & 0x7FFF.
struct RandomSource {
  static constexpr uint32_t kMultiplier = 214013u;
  static constexpr uint32_t kIncrement = 2531011u;
  uint32_t state = 1;
  void Seed(uint32_t seed) { state = seed; }
  int Next() {
    state = state * kMultiplier + kIncrement;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
  // Moves on as `count` calls of Next would, in about log2(count) steps.
  void Skip(uint64_t count) {
    uint32_t mul = kMultiplier, add = kIncrement;  // 2^k steps at once: x -> x * mul + add
    for (; count != 0; count >>= 1) {
      if (count & 1) state = state * mul + add;
      add = add * mul + add;
      mul = mul * mul;
    }
  }
};

// Running state of one effect slot of one channel.
struct EffectState {
  int32_t position = 0;  // NEGATE's point, WAVEMIX's offset, UPSAMPLE's countdown
  int32_t oscPos = 0;    // oscillator cursor 0..255
  double a0 = 0, b1 = 0, b2 = 0;  // FILTER / FILTWHISTLE coefficients
  double y1 = 0, y2 = 0;          // FILTER / FILTWHISTLE output memory
  int32_t svfHigh = 0, svfBand = 0, svfLow = 0;  // state-variable filter memory
};

struct ChannelState {
  int layoutIndex = 0;  // current LayoutEntry; -1 = before the first
  int rowInEntry = 0;   // row within the current entry
  int instrument = -1;  // 0-based; -1 = none (silent, ignores commands)
  int amPos = 0, panPos = 0, fmPos = 0;
  int arpStep = 0;
  int note = 0;
  int freq = 0;
  int volume = -10000;  // -10000 (silent) .. 0 (full)
  int pan = 0;          // negative = left, positive = right
  int bend = 0, bendTarget = 0, bendSpeed = 0, bendNote = 0;
  int fmDelayCount = 0;
  // Frames of the sample being played (an Instrument's buffer), or none. The mixer checks every
  // read against the buffer's size, so edits that resize it under the lock stay safe.
  const std::vector<int16_t>* sampleData = nullptr;
  // Positions in 24.8 frames held in 64 bits, so a sample of any length plays to its end (32 bits
  // hold only the first 2^23 frames, about 190 seconds).
  int64_t samplePos = 0;  // 24.8 frames; -1 = stopped
  int64_t loopPos = 0;    // 24.8 frames
  int64_t endPos = 0;     // 24.8 frames
  int16_t loopFlg = 0, bidirLoopFlg = 0;
  int16_t direction = 0;  // 0 forward, 1 backward
  // Frames of the release ramp done (ReleaseVoice): the voice's gains fall linearly to silence
  // over kReleaseFrames frames and stay there until the next note-on. -1: not released (every
  // note of a song; only live notes end this way).
  int releasePos = -1;
  std::array<EffectState, kEffectSlots> effectState{};
  std::array<Wave, kWaves> workWaves{};
};

// The MIDI module's mix settings. While `midiModuleMode` is set the mixer takes the echo level of
// each playback channel, the echo delay and the amplification from here instead of from the
// current Subsong. The MIDI module writes them as single-value writes: midiChannelEcho[i] is the
// echo level of the MIDI channel whose block of reserved voices holds playback channel i (voices
// are handed out in blocks in MIDI channel order, at most 16 in all).
struct MidiModuleMix {
  std::array<int16_t, kChannels> midiChannelEcho{};  // echo level 0..255 of each playback channel
  uint16_t midiEchoDelay = 32768;                    // frames, 2000..60000
  int16_t midiAmplification = 100;                   // percent, 20..999
};

// The engine works on one Song, given at construction; several engines may coexist.
struct PlaybackEngine {
  explicit PlaybackEngine(Song& s);

  Song& song;

  bool playing = false;
  bool paused = false;
  bool patternMode = false;
  int rowTicks = 8;
  int tickCountdown = 0;
  int songBar = 0, songRow = 0;
  int patternRow = 0;
  uint16_t samplesPerTick = kDefaultTickFrames;
  uint16_t frameCountdown = kDefaultTickFrames;
  int channelsInUse = 4;
  int globalVolume = 256;
  int lastNoteChannel = 0;
  // Round-robin counter of the channel for the next live note, shared by the PC keyboard and the
  // editors' MIDI notes; 0 at start and whenever the Song is replaced.
  int liveNoteChannel = 0;
  bool midiModuleMode = false;
  MidiModuleMix midiMix;  // read by the mixer while midiModuleMode is set
  // A render of one channel (a stem): song play skips every other channel as if it were muted.
  // -1 = none.
  int soloChannel = -1;
  std::array<ChannelState, kChannels> channels{};

  // freq[finetune][note], built when audio starts.
  std::array<std::array<int32_t, kFreqColumns>, kFreqRows> freqTable{};
  RandomSource random;

  // The engine lock: the timer takes it with a 10 ms limit, the user interface without limit.
  std::recursive_timed_mutex lock;

  // Called on the rendering thread after pattern play entered a new row (the pattern editor's
  // cursor follows it). Must not block.
  std::function<void(int row)> onPatternRow;
  // Called for every cell the sequencer triggers, before it is played (traces and tests).
  std::function<void(int channel, const PatternCell& cell)> onTriggerCell;
};

using EngineLock = std::unique_lock<std::recursive_timed_mutex>;

// frames per tick for a tempo: trunc(44100 / (bpm * (1/60) * 32)), stored in 16 bits;
// 2200 for tempo 0. Never 0, so the mixer always advances.
uint16_t SamplesPerTick(int32_t bpm);
// A tempo takes effect: samplesPerTick becomes SamplesPerTick(bpm). The one writer of the tick
// length from a tempo; call with the engine lock held.
void ApplyTempo(PlaybackEngine& engine, int32_t bpm);

// Engine half of a new song: resets the channels, 8 ticks per row, global volume 256, then
// builds the default Song. Called with the lock held (or before the engine runs).
void NewSong(PlaybackEngine& engine);

void ResetChannels(PlaybackEngine& engine);
// Locks, starts song play of Subsong `subsong`, unlocks. Play may not start (see StartSongPlay).
void PlaySong(PlaybackEngine& engine, int subsong);
// The same without taking the lock (the caller holds it). Returns whether play started.
bool StartSongPlay(PlaybackEngine& engine, int subsong);
void StopSong(PlaybackEngine& engine);
void SetPause(PlaybackEngine& engine, bool on);
void PlayPattern(PlaybackEngine& engine);

// One tick: advance the rows, trigger new rows, then modulation and wave effects per channel.
// Called by the mixer with the lock held.
void EngineTick(PlaybackEngine& engine);
void AdvanceRow(PlaybackEngine& engine);
void TriggerRow(PlaybackEngine& engine, int channel);

// Advances the live-note channel counter for one live note and returns the channel to play it on:
// round-robin over the channels in use with a polyphonic keyboard, always 0 without.
int AdvanceLiveNoteChannel(PlaybackEngine& engine, bool polyphonicKeyboard);

struct LayoutPosition {
  int layoutIndex = 0;
  int rowInEntry = 0;
};
// Finds the layout entry of `channel` in the current Subsong that holds absolute row `target`.
// Returns false when the 256 entries end before it.
bool FindPosition(const PlaybackEngine& engine, int channel, int target, LayoutPosition& out);

}  // namespace sonimox
