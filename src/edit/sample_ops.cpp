// Sample editing on a selection: clipboard, cut, copy, paste, mix in, zero, reverse, average,
// amplify.
#include "edit/sample_ops.h"

#include <algorithm>
#include <new>
#include <utility>

#include "edit/report_helpers.h"

namespace sonimox {

namespace {

constexpr int kAmplifyLimit = 32760;

using reports::Refusal;

bool ValidCurrent(const Song& song) {
  return song.currentInstrument >= 0 && size_t(song.currentInstrument) < song.instruments.size();
}

// The current Instrument's played frames; an empty stand-in when it names no sample data.
std::vector<int16_t>& CurrentFrames(Song& song, std::vector<int16_t>& none) {
  std::vector<int16_t>* frames = PlayedSample(song, song.currentInstrument);
  return frames ? *frames : none;
}

// The selection as a range inside the played sample; false when nothing is selected.
struct Range {
  int start = 0, end = 0;
  int Length() const { return end - start; }
};
bool SelectedRange(const EditorState& state, int frames, Range& out) {
  if (state.sampleSelection.None()) return false;
  out.start = std::clamp(state.sampleSelection.selStart, 0, frames);
  out.end = std::clamp(state.sampleSelection.selEnd, out.start, frames);
  return true;
}

// Copy's work: replaces the clipboard with the range; false when the buffer cannot be allocated.
bool FillClipboard(EditorState& state, const std::vector<int16_t>& frames, Range range) {
  state.sampleClipboard.clear();
  state.sampleClipboard.shrink_to_fit();
  if (range.Length() <= 0) return true;
  try {
    state.sampleClipboard.assign(frames.begin() + range.start, frames.begin() + range.end);
  } catch (const std::bad_alloc&) {
    state.sampleClipboard.clear();
    return false;
  }
  return true;
}

// A sample that cannot be kept: its owner loses it; the current Instrument stops sharing it.
void DropPlayedSample(Song& song) {
  Instrument& current = song.Instr(song.currentInstrument);
  if (std::vector<int16_t>* played = PlayedSample(song, song.currentInstrument)) {
    played->clear();
    played->shrink_to_fit();
  }
  current.sharedSample = 0;
}

// The in-place edits share their frame: a selection, the lock, previousSelection, the cleared
// selection. `edit` gets the played frames and the range.
template <typename Edit>
EditReport EditSelection(PlaybackEngine& engine, EditorState& state, int help, bool remember, Edit edit) {
  Song& song = engine.song;
  if (!ValidCurrent(song)) return {};
  std::vector<int16_t> none;
  std::vector<int16_t>& frames = CurrentFrames(song, none);
  Range range;
  if (!SelectedRange(state, int(frames.size()), range)) return reports::HelpOnly(kHelpNeedSelection);
  {
    EngineLock lock(engine.lock);
    edit(frames, range);
  }
  if (remember) state.previousSelection = state.sampleSelection;
  state.sampleSelection.Clear();
  return reports::Done(help);
}

}  // namespace

EditReport CopySample(PlaybackEngine& engine, EditorState& state) {
  Song& song = engine.song;
  if (!ValidCurrent(song)) return {};
  std::vector<int16_t> none;
  const std::vector<int16_t>& frames = CurrentFrames(song, none);
  Range range;
  if (!SelectedRange(state, int(frames.size()), range)) return reports::HelpOnly(kHelpNeedSelection);
  EditReport report = reports::Done(123);
  if (!FillClipboard(state, frames, range))
    report.message = sonimox::Bummer("Not enough memory for the paste buffer");
  state.previousSelection = state.sampleSelection;
  state.sampleSelection.Clear();
  return report;
}

EditReport CutSample(PlaybackEngine& engine, EditorState& state) {
  Song& song = engine.song;
  if (!ValidCurrent(song)) return {};
  std::vector<int16_t> none;
  std::vector<int16_t>& frames = CurrentFrames(song, none);
  Range range;
  if (!SelectedRange(state, int(frames.size()), range)) return reports::HelpOnly(kHelpNeedSelection);

  EngineLock lock(engine.lock);
  ResetChannels(engine);
  // Without the copy in the clipboard the cut frames would be lost: stop there.
  if (!FillClipboard(state, frames, range)) return Refusal("Not enough memory for the paste buffer", true);
  state.previousSelection.Clear();
  state.sampleSelection.Clear();

  frames.erase(frames.begin() + range.start, frames.begin() + range.end);
  if (frames.size() <= 1) {
    DropPlayedSample(song);
  } else {
    frames.shrink_to_fit();
    if (frames.size() < size_t(kMinLoopFrames)) frames.resize(size_t(kMinLoopFrames), 0);
  }
  ValidateSamplePoints(song);
  const int f = PlayedFrames(song, song.currentInstrument);
  state.viewEnd = f;
  // Keep the view a real window on what is left (the display divides by its width).
  state.viewStart = std::clamp(state.viewStart, 0, std::max(0, f - kMinLoopFrames));
  ResetChannels(engine);
  return reports::Done(124);
}

EditReport PasteSample(PlaybackEngine& engine, EditorState& state) {
  Song& song = engine.song;
  if (!ValidCurrent(song)) return {};
  if (state.sampleClipboard.empty()) return reports::HelpOnly(kHelpEmptyClipboard);

  EngineLock lock(engine.lock);
  ResetChannels(engine);
  Instrument& current = song.Instr(song.currentInstrument);
  std::vector<int16_t> none;
  std::vector<int16_t>& frames = CurrentFrames(song, none);
  if (frames.empty()) {
    try {
      current.sampleData = state.sampleClipboard;
    } catch (const std::bad_alloc&) {
      current.sampleData.clear();
      return Refusal("Not enough memory for the sample");
    }
    current.sharedSample = 0;
    current.startPoint = current.loopPoint = 0;
    current.endPoint = current.SampleFrames();
    current.loopFlg = current.bidirLoopFlg = 0;
    SetFixedString(current.sampleName, "Generated");
    // The display needs a view of the new sample, not the empty one it showed.
    ShowWholeSample(state, current.SampleFrames());
    return reports::Done(132);
  }

  Range range;
  if (!SelectedRange(state, int(frames.size()), range)) return {};
  EditReport report = reports::Done(132);
  const std::vector<int16_t>& clip = state.sampleClipboard;
  if (range.Length() == 0) {
    try {
      frames.insert(frames.begin() + range.start, clip.begin(), clip.end());
    } catch (const std::bad_alloc&) {
      // The failed insert left the frames as they were: keep them rather than drop the sample.
      report.message = sonimox::Bummer("Not enough memory for the sample");
    }
  } else {
    const int n = std::min(int(clip.size()), range.Length());
    std::copy(clip.begin(), clip.begin() + n, frames.begin() + range.start);
  }
  state.sampleSelection.Clear();
  return report;
}

EditReport MixInSample(PlaybackEngine& engine, EditorState& state) {
  if (!state.sampleSelection.None() && state.sampleSelection.selStart == state.sampleSelection.selEnd)
    return Refusal("You need to set a range first");
  const int m = std::clamp(state.mixPercent, 1, 99);
  const std::vector<int16_t>& clip = state.sampleClipboard;
  return EditSelection(engine, state, 131, false, [&](std::vector<int16_t>& x, Range r) {
    const int n = std::min(int(clip.size()), r.Length());
    for (int i = 0; i < n; ++i) {
      int16_t& v = x[size_t(r.start + i)];
      v = static_cast<int16_t>((100 - m) * v / 100 + m * clip[size_t(i)] / 100);
    }
  });
}

EditReport ZeroSample(PlaybackEngine& engine, EditorState& state) {
  return EditSelection(engine, state, 144, true, [](std::vector<int16_t>& x, Range r) {
    std::fill(x.begin() + r.start, x.begin() + r.end, int16_t{0});
  });
}

EditReport ReverseSample(PlaybackEngine& engine, EditorState& state) {
  return EditSelection(engine, state, 136, true, [](std::vector<int16_t>& x, Range r) {
    for (int k = 0; k < r.Length() / 2; ++k) std::swap(x[size_t(r.start + k)], x[size_t(r.end - 1 - k)]);
  });
}

EditReport AverageSample(PlaybackEngine& engine, EditorState& state) {
  return EditSelection(engine, state, 121, true, [](std::vector<int16_t>& x, Range r) {
    for (int i = r.start + 1; i <= r.end - 2; ++i)
      x[size_t(i)] = static_cast<int16_t>((x[size_t(i - 1)] + x[size_t(i + 1)]) / 2);
  });
}

EditReport AmplifySample(PlaybackEngine& engine, EditorState& state) {
  const int percent = std::clamp(state.amplifyPercent, 20, 500);
  return EditSelection(engine, state, 151, true, [percent](std::vector<int16_t>& x, Range r) {
    for (int i = r.start; i < r.end; ++i)
      x[size_t(i)] =
          static_cast<int16_t>(std::clamp(x[size_t(i)] * percent / 100, -kAmplifyLimit, kAmplifyLimit));
  });
}

}  // namespace sonimox
