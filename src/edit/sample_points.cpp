// Sample points, loop flags, the loop crossfade and searches, sharing and deleting a sample.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "edit/report_helpers.h"
#include "edit/sample_ops.h"

namespace sonimox {

namespace {

// A frame counts as matching the end frame when its difference from it is below this.
constexpr int kSearchNear = 512;  // a frame this close to the end frame may continue the loop

using reports::Refusal;

bool ValidCurrent(const Song& song) {
  return song.currentInstrument >= 0 && song.currentInstrument < song.InstrumentCount();
}

// The value is first held to 0..frames in 64 bits, so a step past either end cannot overflow.
// Start or loop: with endPoint 1000, 950 becomes min(950, 872) = 872. End: with loopPoint 300 and
// startPoint 0, 350 becomes max(350, 428, 128) = 428, then at most frames, so a 100-frame sample
// gets end 100.
int32_t ClampedPoint(const Instrument& in, SamplePoint point, int64_t value, int32_t frames) {
  const auto v = static_cast<int32_t>(std::clamp<int64_t>(value, 0, frames));
  switch (point) {
    case SamplePoint::start:
    case SamplePoint::loop:
      // A sample shorter than 128 frames leaves no room: the point stays at 0, not below.
      return std::max(std::min(v, in.endPoint - kMinLoopFrames), 0);
    case SamplePoint::end:
      return std::min(std::max({v, in.loopPoint + kMinLoopFrames, in.startPoint + kMinLoopFrames}), frames);
  }
  // This is reached only for a SamplePoint value outside the three enumerators.
  return v;
}

// Any value other than start or loop selects endPoint.
int32_t& PointOf(Instrument& in, SamplePoint point) {
  return point == SamplePoint::start  ? in.startPoint
         : point == SamplePoint::loop ? in.loopPoint
                                      : in.endPoint;
}

// This is indexed by int(point), so its order must stay start, loop, end like the enum; the kHelp
// arrays below rely on the same order.
constexpr const char* kPointLabel[] = {"Startpoint", "Looppoint", "Endpoint"};

// The step records the current Instrument's playback settings before the point changes. The clamp
// uses the played frames, which are the owner's when the Instrument shares a sample. A non-empty
// mergeKey lets repeated steps join one undo step.
EditReport StorePoint(SongDoor& door, SamplePoint point, int64_t value, HelpId help, std::string mergeKey = {}) {
  Song& song = door.song;
  if (!ValidCurrent(song)) return {};
  const int current = song.currentInstrument;
  EditStep step(door, kPointLabel[int(point)], std::move(mergeKey));
  step.SamplePlayback(current);
  Instrument& in = song.Instr(current);
  PointOf(in, point) = ClampedPoint(in, point, value, PlayedFrames(song, current));
  step.Commit();
  return reports::Done(help);
}

// The Instrument plays its own sample (or none) from its first to its last frame, loop off.
void PlayWholeSample(Instrument& in, int frames) {
  in.startPoint = in.loopPoint = 0;
  in.endPoint = frames;
  in.loopFlg = in.bidirLoopFlg = 0;
}

// The template takes a member pointer, so one body serves both loop flags; the flag is stored as 1
// or 0.
template <auto Flag>
EditReport StoreFlag(SongDoor& door, const char* label, bool on, HelpId help) {
  Song& song = door.song;
  if (!ValidCurrent(song)) return {};
  EditStep step(door, label);
  step.SamplePlayback(song.currentInstrument);
  song.Instr(song.currentInstrument).*Flag = on ? 1 : 0;
  step.Commit();
  return reports::Done(help);
}

}  // namespace

EditReport SetSamplePoint(SongDoor& door, SamplePoint point, int value) {
  static constexpr HelpId kHelp[] = {kHelpStartPoint, kHelpLoopPoint, kHelpEndPoint};
  return StorePoint(door, point, value, kHelp[int(point)]);
}

// The key names both the point and the Instrument, so a click on another point or Instrument
// starts a new undo step. ClampedPoint keeps a step below 0 at 0.
EditReport StepSamplePoint(SongDoor& door, SamplePoint point, int direction) {
  static constexpr HelpId kHelp[] = {kHelpStartPoint, kHelpLoopPoint, kHelpEndPoint};
  const Song& song = door.song;
  if (!ValidCurrent(song)) return {};
  const int current = song.currentInstrument;
  const int64_t now = PointOf(door.song.Instr(current), point);
  const std::string key = "sample point " + std::to_string(int(point)) + " " + std::to_string(current);
  return StorePoint(door, point, now + (direction < 0 ? -1 : 1), kHelp[int(point)], key);
}

// The product is taken in 64 bits. For example, F = 1000 and j = 3 give 187. The end point at j =
// 0 is then raised to loopPoint + 128.
EditReport SetSamplePointSixteenth(SongDoor& door, SamplePoint point, int sixteenths) {
  static constexpr HelpId kHelp[] = {kHelpStartSixteenth, kHelpLoopSixteenth, kHelpEndSixteenth};
  if (sixteenths < 0 || sixteenths > 16 || !ValidCurrent(door.song)) return {};
  const int64_t frames = PlayedFrames(door.song, door.song.currentInstrument);
  return StorePoint(door, point, sixteenths * frames / 16, kHelp[int(point)]);
}

EditReport SetLoopFlag(SongDoor& door, bool on) {
  return StoreFlag<&Instrument::loopFlg>(door, "Looping", on, kHelpLoopFlag);
}

EditReport SetBidirLoopFlag(SongDoor& door, bool on) {
  return StoreFlag<&Instrument::bidirLoopFlg>(door, "Bidirectional looping", on, kHelpBidirLoop);
}

// The current Instrument's points are used on the owner's frames. Frame end - n + k becomes k/n of
// frame loop - n + k plus (n - k)/n of itself. For example, with n = 100 and k = 25, it is 25%
// from before the loop and 75% its own value, so the blend moves toward the loop side as k grows.
EditReport MakeLoopPoint(SongDoor& door) {
  Song& song = door.song;
  if (!ValidCurrent(song)) return {};
  const Instrument& in = song.Instr(song.currentInstrument);
  const int owner = PlayedSampleOwner(song, song.currentInstrument);
  if (owner < 0 || !song.Instr(owner).HasSample()) return {};
  std::vector<int16_t>& x = song.Instr(owner).sampleData;
  const int n = std::clamp(door.editor.crossfadeFrames, 20, 19999);
  const int loop = in.loopPoint, end = in.endPoint;
  if (loop < n)
    return Refusal(
        "You need to set the looppoint further from the beginning of the sample or specify a lower number of "
        "samples to crossfade");
  // Points outside the frames return an empty report and change nothing.
  if (end < n || end > int(x.size()) || loop > int(x.size())) return {};  // points outside the sample
  {
    EditStep step(door, "Make looppoint");
    try {
      // The step keeps only the n frames that are about to be blended.
      step.SampleFrames(owner, end - n, n);
    } catch (const std::bad_alloc&) {
      step.Cancel();
      return Refusal("Not enough memory for the sample");
    }
    for (int k = 0; k < n; ++k) {
      int16_t& v = x[size_t(end - n + k)];
      v = static_cast<int16_t>(x[size_t(loop - n + k)] * k / n + (n - k) * v / n);
    }
  }
  door.editor.sampleSelection.Clear();
  return reports::Done(kHelpLoopCrossfaded);
}

// r is the value at the end point, held to the last frame. The first walk skips frames that differ
// from r by 512 or more. The second walk passes the run within 512 and stops just after it. For
// example, with r = 1000, walking right over 3000, 1200, 900, 2000, the loop lands on 2000.
EditReport SearchLoopPoint(SongDoor& door, SearchDirection direction) {
  Song& song = door.song;
  if (!ValidCurrent(song)) return {};
  const int current = song.currentInstrument;
  Instrument& in = song.Instr(current);
  const std::vector<int16_t>* played = PlayedSample(song, current);
  if (!played || played->empty()) return {};
  const std::vector<int16_t>& x = *played;
  const int frames = int(x.size());
  // frames - 1 is at least 0 here because an empty sample has already returned.
  const int r = x[size_t(std::clamp(in.endPoint, 0, frames - 1))];
  const int step = direction == SearchDirection::left ? -1 : 1;
  auto inside = [frames](int i) { return i >= 0 && i < frames; };
  auto difference = [&](int i) { return std::abs(x[size_t(i)] - r); };

  int i = std::clamp(in.loopPoint, 0, frames - 1);
  while (inside(i) && difference(i) >= kSearchNear) i += step;
  // The refusal also carries kHelpSearchLoop, so the search help still shows.
  if (!inside(i))
    return Refusal(direction == SearchDirection::left
                       ? "Search past the sample boundary. No more looppoint found to the left"
                       : "Search past the sample boundary. No more looppoint found to the right",
                   false, kHelpSearchLoop);
  while (inside(i) && difference(i) <= kSearchNear) i += step;
  // The walk may end at -1 or F: keep the loop point where a voice may use it.
  EditStep edit(door, "Search looppoint");
  edit.SamplePlayback(current);
  // i may be -1 or F here; the clamp keeps it between 0 and endPoint - 128.
  in.loopPoint = std::max(std::min(i, in.endPoint - kMinLoopFrames), 0);
  edit.Commit();
  return reports::Done(kHelpSearchLoop);
}

// Only values that SampleSharingList offers are accepted. The frames are measured after
// sharedSample changes, so the points span the newly played sample.
EditReport ChooseSharedSample(SongDoor& door, int sharedSample) {
  Song& song = door.song;
  if (!ValidCurrent(song)) return {};
  const std::vector<SampleSharingEntry> list = SampleSharingList(song);
  if (std::none_of(list.begin(), list.end(),
                   [sharedSample](const SampleSharingEntry& e) { return e.sharedSample == sharedSample; }))
    return {};
  const int current = song.currentInstrument;
  EditStep step(door, "Share sample");
  step.SamplePlayback(current);
  Instrument& in = song.Instr(current);
  in.sharedSample = static_cast<int16_t>(sharedSample);
  const int frames = PlayedFrames(song, current);
  PlayWholeSample(in, frames);
  step.Commit();
  ShowWholeSample(door.editor, frames);
  return reports::Done(kHelpSharedSample);
}

EditReport DeleteSample(SongDoor& door, const AskYesNo& ask) {
  Song& song = door.song;
  if (!ValidCurrent(song)) return {};
  const int current = song.currentInstrument;
  Instrument& in = song.Instr(current);
  // While sharing, nothing is released; only stopping the sharing is offered.
  if (in.sharedSample != 0) {
    const UserMessage question{
        kConfirmCaption,
        "This instrument uses shared sample data so I can't delete the sample... Shall I "
        "stop sharing the sample space instead?",
        MessageIcon::warning};
    // Without an `ask`, or on No, nothing changes.
    if (!ask || !ask(question)) return {};
    EditStep step(door, "Stop sharing");
    step.SamplePlayback(current);
    in.sharedSample = 0;
    // SampleFrames() is the Instrument's own sample here, which may be empty.
    PlayWholeSample(in, in.SampleFrames());
    step.Commit();
    ShowWholeSample(door.editor, in.SampleFrames());
    return reports::Done(kHelpSharingEnded);
  }
  // The step keeps the deleted frames.
  const UndoPlan plan = PlanUndo(door, in.sampleData.size() * sizeof(int16_t), ask);
  if (plan == UndoPlan::cancel) return {};
  EditStep step(door, "Delete sample");
  if (plan == UndoPlan::withoutUndo) step.WithoutUndo();
  // An Instrument without a sample still gets the step, the validation and kHelpSampleDeleted.
  if (in.HasSample()) step.ReplaceSample(current, {});
  step.AllSamplePlayback();
  // Every Instrument's points are checked, including those that shared the released frames.
  ValidateSamplePoints(song);
  ResetChannels(door.engine);
  step.Commit();
  // The view is set for an empty sample.
  ShowWholeSample(door.editor, 0);
  return reports::Done(kHelpSampleDeleted);
}

}  // namespace sonimox
