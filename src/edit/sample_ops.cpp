// Sample editing on a selection: clipboard, cut, copy, paste, mix in, zero, reverse, average,
// amplify.
#include "edit/sample_ops.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "edit/report_helpers.h"
#include "edit/sample_sharing.h"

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

// What the undo of `frames` frames keeps.
size_t FrameBytes(size_t frames) {
  return frames * sizeof(int16_t);
}

// Starts a step by its plan; false (and no step) when the edit is not to be made.
bool Begin(EditStep& step, UndoPlan plan) {
  if (plan == UndoPlan::cancel) {
    step.Cancel();
    return false;
  }
  if (plan == UndoPlan::withoutUndo) step.WithoutUndo();
  return true;
}

// How an in-place edit changes the frames of its range, for its undo: by changing the first
// `touched` frames of it (the step keeps those as they were), or by reversing the range (the step
// keeps nothing).
enum class InPlace { frames, reverse };

// The in-place edits share their frame: a selection, one step that records the range (or as much
// of it as the edit touches), then previousSelection and the cleared selection. `edit` gets the
// played frames and the range.
template <typename Edit>
EditReport EditSelection(SongDoor& door, const AskYesNo& ask, const char* label, HelpId help, bool remember,
                         InPlace kind, Edit edit, int touchedLimit = INT32_MAX) {
  Song& song = door.song;
  EditorState& state = door.editor;
  if (!ValidCurrent(song)) return {};
  const Played played = CurrentPlayed(song);
  Range range;
  if (!SelectedRange(state, played.Size(), range)) return reports::HelpOnly(kHelpNeedSelection);
  const int touched = std::min(range.Length(), touchedLimit);
  if (touched > 0) {
    const size_t keeps = kind == InPlace::reverse ? 0 : FrameBytes(size_t(touched));
    const UndoPlan plan = PlanUndo(door, keeps, ask);
    EditStep step(door, label);
    if (!Begin(step, plan)) return {};
    if (kind == InPlace::reverse) {
      step.ReverseFrames(played.owner, range.start, range.Length());
    } else {
      try {
        step.SampleFrames(played.owner, range.start, touched);
      } catch (const std::bad_alloc&) {
        step.Cancel();
        return Refusal(kNoMemoryForSample);
      }
      edit(*played.frames, range);
    }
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

EditReport CutSample(SongDoor& door, const AskYesNo& ask) {
  Song& song = door.song;
  EditorState& state = door.editor;
  if (!ValidCurrent(song)) return {};
  const int current = song.currentInstrument;
  const Played played = CurrentPlayed(song);
  Range range;
  if (!SelectedRange(state, played.Size(), range)) return reports::HelpOnly(kHelpNeedSelection);

  // The step keeps the frames cut (all of them when nothing worth keeping is left).
  const int remaining = played.Size() - range.Length();
  const UndoPlan plan =
      PlanUndo(door, FrameBytes(size_t(remaining <= 1 ? played.Size() : range.Length())), ask);
  EditStep step(door, "Cut");
  if (!Begin(step, plan)) return {};
  ResetChannels(door.engine);
  // Without the copy in the clipboard the cut frames would be lost: stop there.
  if (!FillClipboard(state, played, range)) return Refusal(kNoMemoryForClipboard, true);
  state.previousSelection.Clear();
  state.sampleSelection.Clear();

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
    ValidateSamplePoints(song);  // a step without undo could not restore the frames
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

EditReport PasteSample(SongDoor& door, const AskYesNo& ask) {
  Song& song = door.song;
  EditorState& state = door.editor;
  if (!ValidCurrent(song)) return {};
  if (state.sampleClipboard.empty()) return reports::HelpOnly(kHelpEmptyClipboard);

  const int current = song.currentInstrument;
  const Played played = CurrentPlayed(song);
  const std::vector<int16_t>& clip = state.sampleClipboard;
  // The step keeps the frames a paste replaces: the Instrument's own old ones for a new sample,
  // those written over for a range, none for an insert.
  Range range;
  const bool selected = SelectedRange(state, played.Size(), range);
  size_t keeps = 0;
  if (played.Size() == 0)
    keeps = FrameBytes(song.Instr(current).sampleData.size());
  else if (selected)
    keeps = FrameBytes(size_t(std::min(int(clip.size()), range.Length())));
  const UndoPlan plan = PlanUndo(door, keeps, ask);
  EditStep step(door, "Paste");
  if (!Begin(step, plan)) return {};
  ResetChannels(door.engine);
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

  if (!selected) return {};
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

EditReport MixInSample(SongDoor& door, const AskYesNo& ask) {
  const EditorState& state = door.editor;
  if (!state.sampleSelection.None() && state.sampleSelection.selStart == state.sampleSelection.selEnd)
    return Refusal("You need to set a range first");
  const int m = std::clamp(state.mixPercent, 1, 99);
  const std::vector<int16_t>& clip = state.sampleClipboard;
  // Only as many frames as the clipboard holds change.
  return EditSelection(
      door, ask, "Mix in", kHelpSampleMixed, false, InPlace::frames,
      [&](std::vector<int16_t>& x, Range r) {
        const int n = std::min(int(clip.size()), r.Length());
        for (int i = 0; i < n; ++i) {
          int16_t& v = x[size_t(r.start + i)];
          v = static_cast<int16_t>((100 - m) * v / 100 + m * clip[size_t(i)] / 100);
        }
      },
      int(std::min(clip.size(), size_t(INT32_MAX))));
}

EditReport ZeroSample(SongDoor& door, const AskYesNo& ask) {
  return EditSelection(door, ask, "Zero", kHelpSampleZeroed, true, InPlace::frames,
                       [](std::vector<int16_t>& x, Range r) {
                         std::fill(x.begin() + r.start, x.begin() + r.end, int16_t{0});
                       });
}

EditReport ReverseSample(SongDoor& door) {
  // The step reverses the range itself; an undo reverses it back.
  return EditSelection(door, {}, "Reverse", kHelpSampleReversed, true, InPlace::reverse,
                       [](std::vector<int16_t>&, Range) {});
}

EditReport AverageSample(SongDoor& door, const AskYesNo& ask) {
  return EditSelection(door, ask, "Average", kHelpSampleAveraged, true, InPlace::frames,
                       [](std::vector<int16_t>& x, Range r) {
                         for (int i = r.start + 1; i <= r.end - 2; ++i)
                           x[size_t(i)] = static_cast<int16_t>((x[size_t(i - 1)] + x[size_t(i + 1)]) / 2);
                       });
}

EditReport AmplifySample(SongDoor& door, const AskYesNo& ask) {
  const int percent = std::clamp(door.editor.amplifyPercent, 20, 500);
  return EditSelection(
      door, ask, "Amplify", kHelpSampleAmplified, true, InPlace::frames,
      [percent](std::vector<int16_t>& x, Range r) {
        for (int i = r.start; i < r.end; ++i)
          x[size_t(i)] =
              static_cast<int16_t>(std::clamp(x[size_t(i)] * percent / 100, -kAmplifyLimit, kAmplifyLimit));
      });
}

}  // namespace sonimox
