// Wave transforms, presets, the wave clipboard and publishing to the last note's channel.
#include "edit/wave_ops.h"

#include <algorithm>
#include <utility>

namespace sonimox {

namespace {

constexpr int kLimit = 32767;  // limited results never reach -32768

int16_t Limited(int v) {
  return static_cast<int16_t>(std::clamp(v, -kLimit, kLimit));
}

bool ValidTarget(const PlaybackEngine& engine, const EditorState& state) {
  const Song& song = engine.song;
  return song.currentInstrument >= 0 && size_t(song.currentInstrument) < song.instruments.size() &&
         state.currentWave >= 0 && state.currentWave < kWaves;
}

Wave& CurrentWave(PlaybackEngine& engine, const EditorState& state) {
  return engine.song.Instr(engine.song.currentInstrument).waves[size_t(state.currentWave)];
}

int HelpFor(WaveOperation op) {
  switch (op) {
    case WaveOperation::downsample:
      return 68;
    case WaveOperation::upsample:
      return 69;
    case WaveOperation::flipY:
      return 74;
    case WaveOperation::flipX:
      return 75;
    case WaveOperation::louder:
      return 76;
    case WaveOperation::softer:
      return 77;
    case WaveOperation::noise:
      return 78;
    case WaveOperation::paste:
      return 79;
    case WaveOperation::scrollLeft:
      return 80;
    case WaveOperation::scrollRight:
      return 81;
    case WaveOperation::smooth:
      return 82;
    case WaveOperation::scrollUp:
      return 115;
    case WaveOperation::scrollDown:
      return 116;
    case WaveOperation::mixed:
      return 120;
  }
  return -1;
}

// Publishes with the lock already held by the caller (the lock is recursive either way).
void CopyToWorkingWave(PlaybackEngine& engine, const EditorState& state) {
  const int channel = engine.lastNoteChannel;
  if (channel < 0 || channel >= kChannels) return;
  engine.channels[size_t(channel)].workWaves[size_t(state.currentWave)] = CurrentWave(engine, state);
}

}  // namespace

void DownsampleWave(Wave& p) {
  for (int j = 127; j >= 0; --j) p[size_t(2 * j)] = p[size_t(j)];
  for (int k = 1; k <= 253; k += 2) p[size_t(k)] = int16_t((p[size_t(k - 1)] + p[size_t(k + 1)]) / 2);
  p[255] = int16_t((p[254] + p[0]) / 2);
}

void UpsampleWave(Wave& p) {
  for (int i = 0; i < 128; ++i) p[size_t(i)] = p[size_t(2 * i)];
  for (int i = 0; i < 128; ++i) p[size_t(128 + i)] = p[size_t(i)];
}

void ScrollWaveLeft(Wave& p) {
  std::rotate(p.begin(), p.begin() + 1, p.end());
}

void ScrollWaveRight(Wave& p) {
  std::rotate(p.begin(), p.end() - 1, p.end());
}

void FlipWaveX(Wave& p) {
  for (int i = 0; i < 128; ++i) std::swap(p[size_t(i)], p[size_t(255 - i)]);
}

void FlipWaveY(Wave& p) {
  for (int16_t& v : p) v = static_cast<int16_t>(-int(v));  // wraps: -32768 stays -32768
}

void ScrollWaveUp(Wave& p) {
  for (int16_t& v : p) v = static_cast<int16_t>(v - 256);
}

void ScrollWaveDown(Wave& p) {
  for (int16_t& v : p) v = static_cast<int16_t>(v + 256);
}

void LouderWave(Wave& p) {
  for (int16_t& v : p) v = Limited(v * 1000 / 900);
}

void SofterWave(Wave& p) {
  for (int16_t& v : p) v = static_cast<int16_t>(v * 900 / 1000);
}

void SmoothWave(Wave& p) {
  p[0] = int16_t((p[1] + p[255]) / 2);
  for (int i = 1; i <= 254; ++i) p[size_t(i)] = int16_t((p[size_t(i - 1)] + p[size_t(i + 1)]) / 2);
  p[255] = int16_t((p[254] + p[0]) / 2);
}

void NoiseWave(Wave& p, RandomSource& random) {
  for (int16_t& v : p) v = Limited(v + (random.Next() & 511) - 256);
}

void MixWave(Wave& p, const Wave& clip) {
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<int16_t>((p[i] + clip[i]) >> 1);
}

bool WantsFullWaveRefresh(WaveOperation op) {
  return op != WaveOperation::downsample;
}

EditReport ApplyWaveOperation(PlaybackEngine& engine, EditorState& state, WaveOperation op) {
  EditReport report;
  if (!ValidTarget(engine, state)) return report;
  // The Instrument's waves are read by note-on on the audio thread: edit them under the lock too.
  EngineLock lock(engine.lock);
  Wave& p = CurrentWave(engine, state);
  switch (op) {
    case WaveOperation::downsample:
      DownsampleWave(p);
      break;
    case WaveOperation::upsample:
      UpsampleWave(p);
      break;
    case WaveOperation::flipY:
      FlipWaveY(p);
      break;
    case WaveOperation::flipX:
      FlipWaveX(p);
      break;
    case WaveOperation::louder:
      LouderWave(p);
      break;
    case WaveOperation::softer:
      SofterWave(p);
      break;
    case WaveOperation::noise:
      NoiseWave(p, engine.random);
      break;
    case WaveOperation::paste:
      p = state.waveClipboard;
      break;
    case WaveOperation::scrollLeft:
      ScrollWaveLeft(p);
      break;
    case WaveOperation::scrollRight:
      ScrollWaveRight(p);
      break;
    case WaveOperation::smooth:
      SmoothWave(p);
      break;
    case WaveOperation::scrollUp:
      ScrollWaveUp(p);
      break;
    case WaveOperation::scrollDown:
      ScrollWaveDown(p);
      break;
    case WaveOperation::mixed:
      MixWave(p, state.waveClipboard);
      break;
  }
  CopyToWorkingWave(engine, state);
  report.help = HelpFor(op);
  report.changed = true;
  return report;
}

EditReport LoadPresetWave(PlaybackEngine& engine, EditorState& state, int preset) {
  EditReport report;
  if (!ValidTarget(engine, state) || preset < 0 || preset >= kPresetWaveCount) return report;
  EngineLock lock(engine.lock);
  CurrentWave(engine, state) = PresetWaves()[size_t(preset)].points;
  CopyToWorkingWave(engine, state);
  report.help = 70;
  report.changed = true;
  return report;
}

EditReport CopyWave(PlaybackEngine& engine, EditorState& state) {
  EditReport report;
  if (!ValidTarget(engine, state)) return report;
  state.waveClipboard = CurrentWave(engine, state);
  state.waveClipboardFull = true;
  report.help = 83;
  report.changed = true;
  return report;
}

void PublishWave(PlaybackEngine& engine, const EditorState& state) {
  if (!ValidTarget(engine, state)) return;
  EngineLock lock(engine.lock);
  CopyToWorkingWave(engine, state);
}

}  // namespace sonimox
