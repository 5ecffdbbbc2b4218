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
constexpr const char* kNoMemoryForSample = "Not enough memory for the sample";
constexpr const char* kNoMemoryForClipboard = "Not enough memory for the paste buffer";

using reports::Refusal;

bool ValidCurrent(const Song& song) {
  return song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
}

// The frames the current Instrument plays and the Instrument that owns them; no frames and owner
// -1 when it names none.
struct Played {
  int owner = -1;
  std::vector<int16_t>* frames = nullptr;
  int Size() const { return frames ? int(frames->size()) : 0; }
};
Played CurrentPlayed(Song& song) {
  const int owner = PlayedSampleOwner(song, song.currentInstrument);
  if (owner < 0) return {};
  return {owner, &song.Instr(owner).sampleData};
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
bool FillClipboard(EditorState& state, const Played& played, Range range) {
  state.sampleClipboard.clear();
  state.sampleClipboard.shrink_to_fit();
  if (range.Length() <= 0) return true;
  try {
    state.sampleClipboard.assign(played.frames->begin() + range.start, played.frames->begin() + range.end);
  } catch (const std::bad_alloc&) {
    state.sampleClipboard.clear();
    return false;
  }
  return true;
}

// The in-place edits share their frame: a selection, one step that records the range, then
// previousSelection and the cleared selection. `edit` gets the played frames and the range.
template <typename Edit>
EditReport EditSelection(SongDoor& door, const char* label, int help, bool remember, Edit edit) {
  Song& song = door.song;
  EditorState& state = door.editor;
  if (!ValidCurrent(song)) return {};
  const Played played = CurrentPlayed(song);
  Range range;
  if (!SelectedRange(state, played.Size(), range)) return reports::HelpOnly(kHelpNeedSelection);
  if (range.Length() > 0) {
    EditStep step(door, label);
    try {
      step.SampleFrames(played.owner, range.start, range.Length());
    } catch (const std::bad_alloc&) {
      step.Cancel();
      return Refusal(kNoMemoryForSample);
    }
    edit(*played.frames, range);
    step.Commit();
  }
  if (remember) state.previousSelection = state.sampleSelection;
  state.sampleSelection.Clear();
  return reports::Done(help);
}

}  // namespace

EditReport CopySample(SongDoor& door) {
  Song& song = door.song;
  EditorState& state = door.editor;
  if (!ValidCurrent(song)) return {};
  const Played played = CurrentPlayed(song);
  Range range;
  if (!SelectedRange(state, played.Size(), range)) return reports::HelpOnly(kHelpNeedSelection);
  EditReport report = reports::Done(kHelpSampleCopied);
  if (!FillClipboard(state, played, range)) report.message = Bummer(kNoMemoryForClipboard);
  state.previousSelection = state.sampleSelection;
  state.sampleSelection.Clear();
  return report;
}

EditReport CutSample(SongDoor& door) {
  Song& song = door.song;
  EditorState& state = door.editor;
  if (!ValidCurrent(song)) return {};
  const int current = song.currentInstrument;
  const Played played = CurrentPlayed(song);
  Range range;
  if (!SelectedRange(state, played.Size(), range)) return reports::HelpOnly(kHelpNeedSelection);

  EditStep step(door, "Cut");
  ResetChannels(door.engine);
  // Without the copy in the clipboard the cut frames would be lost: stop there.
  if (!FillClipboard(state, played, range)) return Refusal(kNoMemoryForClipboard, true);
  state.previousSelection.Clear();
  state.sampleSelection.Clear();

  const int remaining = played.Size() - range.Length();
  try {
    if (remaining <= 1) {
      // Nothing worth keeping: the owner loses its sample.
      if (played.Size() > 0) step.ReplaceSample(played.owner, {});
    } else {
      if (range.Length() > 0)
        step.SpliceSample(played.owner, size_t(range.start), size_t(range.Length()), {});
      if (remaining < kMinLoopFrames)
        step.SpliceSample(played.owner, size_t(remaining), 0,
                          std::vector<int16_t>(size_t(kMinLoopFrames - remaining)));
      played.frames->shrink_to_fit();
    }
  } catch (const std::bad_alloc&) {
    step.Cancel();
    return Refusal(kNoMemoryForSample, true);
  }
  step.AllSamplePlayback();
  if (remaining <= 1) song.Instr(current).sharedSample = 0;
  ValidateSamplePoints(song);
  ResetChannels(door.engine);
  step.Commit();
  const int f = PlayedFrames(song, current);
  state.viewEnd = f;
  // Keep the view a real window on what is left (the display divides by its width).
  state.viewStart = std::clamp(state.viewStart, 0, std::max(0, f - kMinLoopFrames));
  return reports::Done(kHelpSampleCut);
}

EditReport PasteSample(SongDoor& door) {
  Song& song = door.song;
  EditorState& state = door.editor;
  if (!ValidCurrent(song)) return {};
  if (state.sampleClipboard.empty()) return reports::HelpOnly(kHelpEmptyClipboard);

  EditStep step(door, "Paste");
  ResetChannels(door.engine);
  const int current = song.currentInstrument;
  const Played played = CurrentPlayed(song);
  const std::vector<int16_t>& clip = state.sampleClipboard;
  if (played.Size() == 0) {
    try {
      step.ReplaceSample(current, clip);
    } catch (const std::bad_alloc&) {
      step.Cancel();
      return Refusal(kNoMemoryForSample);
    }
    step.AllSamplePlayback();
    step.InstrumentMember<&Instrument::sampleName>(current);
    Instrument& in = song.Instr(current);
    in.sharedSample = 0;
    in.startPoint = in.loopPoint = 0;
    in.endPoint = in.SampleFrames();
    in.loopFlg = in.bidirLoopFlg = 0;
    SetFixedString(in.sampleName, "Generated");
    ValidateSamplePoints(song);  // others that shared its own old frames
    step.Commit();
    // The display needs a view of the new sample, not the empty one it showed.
    ShowWholeSample(state, in.SampleFrames());
    return reports::Done(kHelpSamplePasted);
  }

  Range range;
  if (!SelectedRange(state, played.Size(), range)) return {};
  EditReport report = reports::Done(kHelpSamplePasted);
  if (range.Length() == 0) {
    try {
      step.SpliceSample(played.owner, size_t(range.start), 0, clip);
    } catch (const std::bad_alloc&) {
      // The failed insert left the frames as they were: keep them rather than drop the sample.
      report.message = Bummer(kNoMemoryForSample);
    }
  } else {
    const int n = std::min(int(clip.size()), range.Length());
    try {
      step.SampleFrames(played.owner, range.start, n);
    } catch (const std::bad_alloc&) {
      step.Cancel();
      return Refusal(kNoMemoryForSample);
    }
    std::copy(clip.begin(), clip.begin() + n, played.frames->begin() + range.start);
  }
  step.Commit();
  state.sampleSelection.Clear();
  return report;
}

EditReport MixInSample(SongDoor& door) {
  const EditorState& state = door.editor;
  if (!state.sampleSelection.None() && state.sampleSelection.selStart == state.sampleSelection.selEnd)
    return Refusal("You need to set a range first");
  const int m = std::clamp(state.mixPercent, 1, 99);
  const std::vector<int16_t>& clip = state.sampleClipboard;
  return EditSelection(door, "Mix in", kHelpSampleMixed, false, [&](std::vector<int16_t>& x, Range r) {
    const int n = std::min(int(clip.size()), r.Length());
    for (int i = 0; i < n; ++i) {
      int16_t& v = x[size_t(r.start + i)];
      v = static_cast<int16_t>((100 - m) * v / 100 + m * clip[size_t(i)] / 100);
    }
  });
}

EditReport ZeroSample(SongDoor& door) {
  return EditSelection(door, "Zero", kHelpSampleZeroed, true, [](std::vector<int16_t>& x, Range r) {
    std::fill(x.begin() + r.start, x.begin() + r.end, int16_t{0});
  });
}

EditReport ReverseSample(SongDoor& door) {
  return EditSelection(door, "Reverse", kHelpSampleReversed, true, [](std::vector<int16_t>& x, Range r) {
    std::reverse(x.begin() + r.start, x.begin() + r.end);
  });
}

EditReport AverageSample(SongDoor& door) {
  return EditSelection(door, "Average", kHelpSampleAveraged, true, [](std::vector<int16_t>& x, Range r) {
    for (int i = r.start + 1; i <= r.end - 2; ++i)
      x[size_t(i)] = static_cast<int16_t>((x[size_t(i - 1)] + x[size_t(i + 1)]) / 2);
  });
}

EditReport AmplifySample(SongDoor& door) {
  const int percent = std::clamp(door.editor.amplifyPercent, 20, 500);
  return EditSelection(
      door, "Amplify", kHelpSampleAmplified, true, [percent](std::vector<int16_t>& x, Range r) {
        for (int i = r.start; i < r.end; ++i)
          x[size_t(i)] =
              static_cast<int16_t>(std::clamp(x[size_t(i)] * percent / 100, -kAmplifyLimit, kAmplifyLimit));
      });
}

}  // namespace sonimox
