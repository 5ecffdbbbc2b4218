// Wave transforms, presets, the wave clipboard, drawing strokes and publishing to the last note's
// channel.
#include "edit/wave_ops.h"

#include <algorithm>
#include <utility>

#include "edit/help_ids.h"
#include "edit/report_helpers.h"

namespace sonimox {

namespace {

// With a limit of 32767, a negated limited value always fits back into int16_t.
constexpr int kLimit = 32767;  // limited results never reach -32768

int16_t Limited(int v) {
  return static_cast<int16_t>(std::clamp(v, -kLimit, kLimit));
}

// Checks the current Instrument and wave index before any wave is touched. An operation on an
// invalid target returns an empty report.
bool ValidTarget(const Song& song, const EditorState& state) {
  return song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount() &&
         state.currentWave >= 0 && state.currentWave < kWaves;
}

Wave& CurrentWave(Song& song, const EditorState& state) {
  return song.Instr(song.currentInstrument).waves[size_t(state.currentWave)];
}

struct OperationInfo {
  const char* label;  // the undo step's name
  HelpId help;
};

// Any value outside the listed operations gets the generic label and no help.
OperationInfo InfoFor(WaveOperation op) {
  switch (op) {
    case WaveOperation::downsample:
      return {"Downsample", kHelpWaveDownsampled};
    case WaveOperation::upsample:
      return {"Upsample", kHelpWaveUpsampled};
    case WaveOperation::flipY:
      return {"Flip Y", kHelpWaveFlippedY};
    case WaveOperation::flipX:
      return {"Flip X", kHelpWaveFlippedX};
    case WaveOperation::louder:
      return {"Louder", kHelpWaveLouder};
    case WaveOperation::softer:
      return {"Softer", kHelpWaveSofter};
    case WaveOperation::noise:
      return {"Noise", kHelpWaveNoise};
    case WaveOperation::paste:
      return {"Paste wave", kHelpWavePasted};
    case WaveOperation::scrollLeft:
      return {"Scroll left", kHelpWaveScrolledLeft};
    case WaveOperation::scrollRight:
      return {"Scroll right", kHelpWaveScrolledRight};
    case WaveOperation::smooth:
      return {"Smooth", kHelpWaveSmoothed};
    case WaveOperation::scrollUp:
      return {"Scroll up", kHelpWaveScrolledUp};
    case WaveOperation::scrollDown:
      return {"Scroll down", kHelpWaveScrolledDown};
    case WaveOperation::mixed:
      return {"Mix wave", kHelpWaveMixed};
  }
  return {"Wave", kHelpNone};
}

// Publishes with the lock already held by the caller (the lock is recursive either way).
void CopyToWorkingWave(PlaybackEngine& engine, int wave, const Wave& points) {
  // Without a channel that played the last note there is nothing to publish to, and the call does
  // nothing.
  const int channel = engine.lastNoteChannel;
  if (channel < 0 || channel >= kChannels) return;
  engine.channels[size_t(channel)].workWaves[size_t(wave)] = points;
}

// The stroke's wave while it still exists (an undo during the stroke may have removed it).
Wave* StrokeWave(Song& song, const WaveStroke& stroke) {
  // Only the Instrument index is checked again. The wave index was valid when the stroke began.
  if (stroke.instrument < 0 || stroke.instrument >= song.InstrumentCount()) return nullptr;
  return &song.Instr(stroke.instrument).waves[size_t(stroke.wave)];
}

}  // namespace

// Points 0..127 go to the even positions. Copying runs downward, so no source point is overwritten
// before it is read. Each odd position then becomes the mean of its neighbours, and 255 wraps to
// point 0. For example, a at 0 and b at 1 become a at 0, (a+b)/2 at 1 and b at 2.
void DownsampleWave(Wave& p) {
  for (int j = 127; j >= 0; --j) p[size_t(2 * j)] = p[size_t(j)];
  for (int k = 1; k <= 253; k += 2) p[size_t(k)] = int16_t((p[size_t(k - 1)] + p[size_t(k + 1)]) / 2);
  p[255] = int16_t((p[254] + p[0]) / 2);
}

// The even points fill the first half, and the first half is then copied into the second half.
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

// Subtracting 256 wraps at the bottom: -32700 becomes -32956, which is stored as 32580.
void ScrollWaveUp(Wave& p) {
  for (int16_t& v : p) v = static_cast<int16_t>(v - 256);
}

void ScrollWaveDown(Wave& p) {
  for (int16_t& v : p) v = static_cast<int16_t>(v + 256);
}

// Scales by 1000/900, about 1.11, and then limits. For example, 30000 gives 33333, which is
// limited to 32767.
void LouderWave(Wave& p) {
  for (int16_t& v : p) v = Limited(v * 1000 / 900);
}

void SofterWave(Wave& p) {
  // Scaling by 0.9 only shrinks a value, so no limit is needed.
  for (int16_t& v : p) v = static_cast<int16_t>(v * 900 / 1000);
}

// The pass works in place: each point averages its already smoothed left neighbour with its
// original right one. p[0] uses the old p[255], and the last point uses the new p[0].
void SmoothWave(Wave& p) {
  p[0] = int16_t((p[1] + p[255]) / 2);
  for (int i = 1; i <= 254; ++i) p[size_t(i)] = int16_t((p[size_t(i - 1)] + p[size_t(i + 1)]) / 2);
  p[255] = int16_t((p[254] + p[0]) / 2);
}

void NoiseWave(Wave& p, RandomSource& random) {
  // Adds a random offset in -256..255 to each point, then limits.
  for (int16_t& v : p) v = Limited(v + (random.Next() & 511) - 256);
}

void MixWave(Wave& p, const Wave& clip) {
  // Averages with the clipboard. The shift rounds toward minus infinity: 1 and -2 give -1.
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<int16_t>((p[i] + clip[i]) >> 1);
}

// Downsample is the only operation that does not ask for a full refresh.
bool WantsFullWaveRefresh(WaveOperation op) {
  return op != WaveOperation::downsample;
}

EditReport ApplyWaveOperation(SongDoor& door, WaveOperation op) {
  Song& song = door.song;
  EditorState& state = door.editor;
  if (!ValidTarget(song, state)) return {};
  const OperationInfo info = InfoFor(op);
  // The Instrument's waves are read by note-on on the audio thread: the step holds the lock.
  EditStep step(door, info.label);
  // The wave is named before the switch changes it, so the step keeps its old points.
  step.Wave(song.currentInstrument, state.currentWave);
  Wave& p = CurrentWave(song, state);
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
      NoiseWave(p, door.engine.random);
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
  // The last note's channel gets the new points at once, so the change is heard without a new
  // note.
  CopyToWorkingWave(door.engine, state.currentWave, p);
  step.Commit();
  return reports::Done(info.help);
}

EditReport LoadPresetWave(SongDoor& door, int preset) {
  Song& song = door.song;
  EditorState& state = door.editor;
  if (!ValidTarget(song, state) || preset < 0 || preset >= kPresetWaveCount) return {};
  EditStep step(door, "Preset wave");
  step.Wave(song.currentInstrument, state.currentWave);
  Wave& p = CurrentWave(song, state);
  p = PresetWaves()[size_t(preset)].points;
  CopyToWorkingWave(door.engine, state.currentWave, p);
  step.Commit();
  return reports::Done(kHelpWavePreset);
}

// The clipboard is editor state, not Song data, so copying makes no undo step.
EditReport CopyWave(SongDoor& door) {
  EditorState& state = door.editor;
  if (!ValidTarget(door.song, state)) return {};
  state.waveClipboard = CurrentWave(door.song, state);
  state.waveClipboardFull = true;
  return reports::Done(kHelpWaveCopied);
}

// Takes the engine lock itself, unlike CopyToWorkingWave, which relies on its caller.
void PublishWave(PlaybackEngine& engine, const EditorState& state) {
  if (!ValidTarget(engine.song, state)) return;
  EngineLock lock(engine.lock);
  CopyToWorkingWave(engine, state.currentWave, CurrentWave(engine.song, state));
}

// Any open stroke is ended first, so each stroke becomes its own undo step. The copy kept in
// `before` is the wave as it stands when the stroke begins.
void BeginWaveStroke(SongDoor& door) {
  EditorState& state = door.editor;
  if (state.waveStroke.open) EndWaveStroke(door);
  if (!ValidTarget(door.song, state)) return;
  const int instrument = door.song.currentInstrument;
  state.waveStroke = WaveStroke{true, instrument, state.currentWave, CurrentWave(door.song, state)};
}

void SetWavePoint(SongDoor& door, int x, int value) {
  if (x < 0 || x >= kWavePoints) return;
  EditorState& state = door.editor;
  if (!state.waveStroke.open) BeginWaveStroke(door);
  if (!state.waveStroke.open) return;
  // The lock is taken for each point, so the audio thread is not held off for the whole stroke.
  EngineLock lock(door.engine.lock);
  Wave* wave = StrokeWave(door.song, state.waveStroke);
  if (!wave) return;
  const auto point = static_cast<int16_t>(std::clamp(value, -32768, 32767));
  (*wave)[size_t(x)] = point;
  const int channel = door.engine.lastNoteChannel;
  if (channel >= 0 && channel < kChannels)
    door.engine.channels[size_t(channel)].workWaves[size_t(state.waveStroke.wave)][size_t(x)] = point;
}

// The stroke is closed before the step is built. If its Instrument is gone, it ends with no step.
EditReport EndWaveStroke(SongDoor& door) {
  WaveStroke& stroke = door.editor.waveStroke;
  if (!stroke.open) return {};
  const WaveStroke ended = stroke;
  stroke.open = false;
  EditReport report;
  if (!StrokeWave(door.song, ended)) return report;
  EditStep step(door, "Draw wave");
  // The wave already holds the stroke's points. The step compares them with `before`, so a stroke
  // that changed nothing reports no change.
  step.Wave(ended.instrument, ended.wave, ended.before);
  report.changed = step.Commit();
  return report;
}

// Maps y 0..255 to -32640..32640 in steps of 256. For example, y 128 gives 128.
int WavePointValue(int y) {
  return std::clamp(y, 0, 255) * 256 - 32640;
}

}  // namespace sonimox
