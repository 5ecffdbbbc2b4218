// The sequencer: play, stop, pause, pattern play, tick and row timing, layout walking.
#include <algorithm>
#include <cmath>

#include "engine/effect_batch.h"
#include "engine/engine.h"
#include "engine/voice.h"

namespace sonimox {

// Channels start reset with no instrument, so EngineTick modulates none of them until one is set.
PlaybackEngine::PlaybackEngine(Song& s) : song(s) {
  ResetChannels(*this);
  BuildFrequencyTable(*this);  // built again when audio starts; a fresh engine can already play
}

uint16_t SamplesPerTick(int32_t bpm) {
  // Tempo 0 falls back to the default tick length.
  if (bpm == 0) return kDefaultTickFrames;
  // Frames per tick are 44100 / (bpm / 60 * 32): bpm 125 gives 661.5, truncated to 661. A result
  // of 65536 or more keeps only its low 16 bits, so bpm 1 (82687) gives 17151.
  const double frames = 44100.0 / (static_cast<double>(bpm) * (1.0 / 60.0) * 32.0);
  // Stored in 16 bits as the tick counter is; a tick of 0 frames would stall the mixer.
  const auto wrapped = static_cast<uint16_t>(static_cast<int64_t>(std::trunc(frames)));
  return wrapped == 0 ? uint16_t{1} : wrapped;
}

void ApplyTempo(PlaybackEngine& engine, int32_t bpm) { engine.samplesPerTick = SamplesPerTick(bpm); }

// Clears every channel and restores 8 ticks per row and global volume 256 before the song's own
// NewSong runs.
void NewSong(PlaybackEngine& engine) {
  ResetChannels(engine);
  engine.rowTicks = 8;
  engine.globalVolume = 256;
  NewSong(engine.song);
}

// Round-robin over the channels in use: with 4 in use, channel 3 is followed by 0. Without a
// polyphonic keyboard the result is always 0, and it is also 0 when no channel is in use.
int AdvanceLiveNoteChannel(PlaybackEngine& engine, bool polyphonicKeyboard) {
  ++engine.liveNoteChannel;
  if (engine.liveNoteChannel >= engine.channelsInUse) engine.liveNoteChannel = 0;
  if (!polyphonicKeyboard) engine.liveNoteChannel = 0;
  return engine.liveNoteChannel;
}

// Resets all kChannels channels, not only those in use. Each is placed at the first layout entry
// with no instrument, no sample and releasePos -1, and its effect states and work waves are
// cleared.
void ResetChannels(PlaybackEngine& engine) {
  for (ChannelState& ch : engine.channels) {
    ch.layoutIndex = 0;
    ch.rowInEntry = 0;
    ch.instrument = -1;
    ch.amPos = ch.panPos = ch.arpStep = ch.note = ch.freq = 0;
    ch.bend = ch.bendTarget = ch.bendSpeed = 0;
    ch.fmPos = ch.fmDelayCount = 0;
    ch.samplePos = ch.endPos = 0;
    ch.sampleData = nullptr;
    ch.releasePos = -1;
    for (EffectState& fx : ch.effectState) fx = EffectState{};
    for (Wave& w : ch.workWaves) w.fill(0);
  }
}

namespace {

int ClampedChannelCount(int count) { return std::clamp(count, 0, kChannels); }

bool ValidSubsong(const Song& song, int s) { return s >= 0 && size_t(s) < song.subsongs.size(); }

}  // namespace

// target counts rows from the song start through this channel's layout entries in order. With
// lengths 64 and 32, target 70 gives entry 1, row 6; a target past all entries, or below -1,
// fails.
bool FindPosition(const PlaybackEngine& engine, int channel, int target, LayoutPosition& out) {
  // -1 means before the first entry: {-1, 63}, which AdvanceRow turns into entry 0, row 0.
  if (target == -1) {
    out = {-1, 63};
    return true;
  }
  if (target < -1 || !ValidSubsong(engine.song, engine.song.currentSubsong)) return false;
  const ChannelLayout& layout = engine.song.CurrentSubsong().layout[size_t(channel)];
  int start = 0;
  for (int k = 0; k < kLayoutEntries; ++k) {
    const int length = layout[size_t(k)].length;
    if (target >= start && target < start + length) {
      // Rows past 63 in a longer entry are held at 63.
      out = {k, std::clamp(target - start, 0, 63)};
      return true;
    }
    // An entry of length 0 or less holds no row, so it is never found.
    start += std::max(length, 0);
  }
  return false;
}

bool StartSongPlay(PlaybackEngine& engine, int subsong) {
  Song& song = engine.song;
  if (!ValidSubsong(song, subsong)) return false;
  song.currentSubsong = subsong;
  const Subsong& sub = song.subsongs[size_t(subsong)];
  engine.channelsInUse = ClampedChannelCount(sub.channelCount);
  ResetChannels(engine);
  // One row before the start position, because the first tick's AdvanceRow steps each channel and
  // the song position forward by one before TriggerRow plays. startBar 0 and startRow 0 give -1.
  const int target = sub.startBar * kPatternRows + sub.startRow - 1;
  std::array<LayoutPosition, kChannels> found{};
  // Every channel's position is found before any is moved. If one fails, the channels stay reset
  // and currentSubsong and channelsInUse have already changed, while playing keeps its old value.
  for (int c = 0; c < kChannels; ++c)
    if (!FindPosition(engine, c, target, found[size_t(c)])) return false;
  for (int c = 0; c < kChannels; ++c) {
    engine.channels[size_t(c)].layoutIndex = found[size_t(c)].layoutIndex;
    engine.channels[size_t(c)].rowInEntry = found[size_t(c)].rowInEntry;
  }
  // Set to 1 so the next AdvanceRow starts the first row at once.
  engine.tickCountdown = 1;
  engine.patternMode = false;
  engine.playing = true;
  engine.paused = false;
  engine.rowTicks = 8 + sub.groove;
  // Tempo 0 keeps the tick length already in force.
  if (sub.bpm != 0) ApplyTempo(engine, sub.bpm);
  // The song position also starts one row early: startRow 0 means row 63 of the bar before.
  if (sub.startRow > 0) {
    engine.songBar = sub.startBar;
    engine.songRow = sub.startRow - 1;
  } else {
    engine.songBar = sub.startBar - 1;
    engine.songRow = 63;
  }
  return true;
}

// StartSongPlay's result is dropped, so a start that fails leaves playing and pause as they were.
void PlaySong(PlaybackEngine& engine, int subsong) {
  EngineLock hold(engine.lock);
  StartSongPlay(engine, subsong);
}

void StopSong(PlaybackEngine& engine) {
  EngineLock hold(engine.lock);
  engine.playing = false;
  engine.paused = false;
  engine.patternMode = false;
  // Stopping returns the song position to the start but leaves the channels' state untouched.
  if (ValidSubsong(engine.song, engine.song.currentSubsong)) {
    engine.songBar = engine.song.CurrentSubsong().startBar;
    engine.songRow = engine.song.CurrentSubsong().startRow;
  }
}

void SetPause(PlaybackEngine& engine, bool on) {
  EngineLock hold(engine.lock);
  engine.paused = on;
}

// Row 63, so the first row advance wraps to row 0; paused and the channels are left unchanged.
void PlayPattern(PlaybackEngine& engine) {
  EngineLock hold(engine.lock);
  engine.patternRow = 63;
  engine.playing = true;
  engine.tickCountdown = 1;
  engine.patternMode = true;
}

void AdvanceRow(PlaybackEngine& engine) {
  if (!engine.playing || engine.paused) return;
  // A row lasts rowTicks calls; only the call that brings the countdown to 0 moves to the next
  // row.
  if (--engine.tickCountdown > 0) return;
  Song& song = engine.song;
  const int groove = ValidSubsong(song, song.currentSubsong) ? song.CurrentSubsong().groove : 0;
  const int rowLeft = engine.patternMode ? engine.patternRow : engine.songRow;
  // Groove swings row lengths around 8 by the parity of the row being left. With groove 2, leaving
  // row 3 gives the next row 10 ticks and leaving row 4 gives 6, so each pair still totals 16.
  engine.rowTicks = (rowLeft & 1) ? 8 + groove : 8 - groove;
  engine.tickCountdown = engine.rowTicks;

  if (engine.patternMode) {
    // In pattern mode only patternRow moves, wrapping at kPatternRows; the song position and the
    // channels stay where they are.
    engine.patternRow = (engine.patternRow + 1) % kPatternRows;
    if (engine.onPatternRow) engine.onPatternRow(engine.patternRow);
    return;
  }
  // A current Subsong that no longer exists stops play.
  if (!ValidSubsong(song, song.currentSubsong)) {
    engine.playing = false;
    return;
  }
  const Subsong& sub = song.CurrentSubsong();
  const int inUse = ClampedChannelCount(engine.channelsInUse);
  for (int c = 0; c < inUse; ++c) {
    ChannelState& ch = engine.channels[size_t(c)];
    // A channel past its last entry stays there until a loop or a new start places it again.
    if (ch.layoutIndex >= kLayoutEntries) continue;
    ch.rowInEntry += 1;
    // Entry -1, a start before the first entry, moves to entry 0. Otherwise the channel moves on
    // once its row reaches the entry's length, e.g. after rows 0..31 of a 32-row entry. Each
    // channel walks its own layout.
    if (ch.layoutIndex == -1 || ch.rowInEntry >= sub.layout[size_t(c)][size_t(ch.layoutIndex)].length) {
      ch.rowInEntry = 0;
      ch.layoutIndex += 1;
    }
  }
  // The song position counts 64 rows per bar, independently of the channels' layouts.
  if (engine.songRow == 63) {
    engine.songRow = 0;
    engine.songBar += 1;
  } else {
    engine.songRow += 1;
  }
  // Only an exact match with the end position ends play or loops it; a position that passes the
  // end position never does either.
  if (engine.songBar != sub.endBar || engine.songRow != sub.endRow) return;

  if (sub.songLoop) {
    // The loop row itself, not one before, since this tick's TriggerRow plays it. If any channel
    // cannot be placed, play stops with no channel moved.
    const int target = sub.loopBar * kPatternRows + sub.loopRow;
    std::array<LayoutPosition, kChannels> found{};
    for (int c = 0; c < kChannels; ++c) {
      if (!FindPosition(engine, c, target, found[size_t(c)])) {
        engine.playing = false;
        return;
      }
    }
    for (int c = 0; c < kChannels; ++c) {
      engine.channels[size_t(c)].layoutIndex = found[size_t(c)].layoutIndex;
      engine.channels[size_t(c)].rowInEntry = found[size_t(c)].rowInEntry;
    }
    engine.songBar = sub.loopBar;
    engine.songRow = sub.loopRow;
  } else {
    engine.playing = false;
    engine.paused = false;
    engine.patternMode = false;
    // Without a loop, play stops and the position returns to the start.
    engine.songBar = sub.startBar;
    engine.songRow = sub.startRow;
  }
}

void TriggerRow(PlaybackEngine& engine, int channel) {
  // Runs only on a row's first tick, when AdvanceRow has just set tickCountdown to rowTicks.
  if (engine.paused || !engine.playing || engine.tickCountdown != engine.rowTicks) return;
  const Song& song = engine.song;
  const PatternCell* cell = nullptr;
  if (engine.patternMode) {
    // Pattern mode plays the current pattern at patternRow, on channel 0 alone.
    if (channel > 0) return;
    if (song.currentPattern < 0 || song.currentPattern >= song.PatternCount()) return;
    cell = &song.Cell(song.currentPattern, engine.patternRow & 63);
  } else {
    if (!ValidSubsong(song, song.currentSubsong)) return;
    const Subsong& sub = song.CurrentSubsong();
    // Muted channels stay silent, and so do all others while a solo channel is set; a channel
    // before its first entry or past its last also plays nothing.
    if (sub.mute[size_t(channel)] == 1 || (engine.soloChannel >= 0 && channel != engine.soloChannel)) return;
    const ChannelState& ch = engine.channels[size_t(channel)];
    if (ch.layoutIndex < 0 || ch.layoutIndex >= kLayoutEntries) return;
    const int pattern = sub.layout[size_t(channel)][size_t(ch.layoutIndex)].pattern;
    if (pattern < 0 || pattern >= song.PatternCount()) return;
    cell = &song.Cell(pattern, ch.rowInEntry & 63);
  }
  const PatternCell played = *cell;  // the hooks may edit the song (CHNG commands)
  if (engine.onTriggerCell) engine.onTriggerCell(channel, played);
  // Note 0 plays no note, but the command still runs, with note 0.
  if (played.note != 0) NoteOn(engine, channel, played.instrument, played.note);
  RunCommand(engine, played.note, played.command, played.param, played.bendSpeed, channel);
}

void EngineTick(PlaybackEngine& engine) {
  // AdvanceRow runs first, so TriggerRow sees the tick that starts a row.
  AdvanceRow(engine);
  const int inUse = ClampedChannelCount(engine.channelsInUse);
  // The effects run once every channel's row and modulation are done, slot by slot across the
  // channels; they give what running them right after each channel's modulation gives.
  EffectBatch effects;
  for (int c = 0; c < inUse; ++c) {
    // A trace hook sees the song and the voices as the channel-by-channel order leaves them.
    if (engine.onTriggerCell) effects.Run(engine);
    TriggerRow(engine, c);
    // A channel without an instrument is neither modulated nor given effects.
    if (engine.channels[size_t(c)].instrument != -1) {
      modulateChannel(engine, c);
      effects.Add(engine, c);
    }
  }
  // Runs the effects still queued from the channels.
  effects.Run(engine);
}

}  // namespace sonimox
