// Sample points, loop flags, the loop crossfade and searches, sharing and deleting a sample.
#include <algorithm>
#include <cstdlib>

#include "edit/report_helpers.h"
#include "edit/sample_ops.h"

namespace sonimox {

namespace {

constexpr int kSearchNear = 512;  // a frame this close to the end frame may continue the loop

using reports::Refusal;

bool ValidCurrent(const Song& song) {
  return song.currentInstrument >= 0 && size_t(song.currentInstrument) < song.instruments.size();
}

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
  return v;
}

EditReport StorePoint(PlaybackEngine& engine, SamplePoint point, int64_t value, int help) {
  Song& song = engine.song;
  if (!ValidCurrent(song)) return {};
  Instrument& in = song.Instr(song.currentInstrument);
  const int32_t v = ClampedPoint(in, point, value, PlayedFrames(song, song.currentInstrument));
  EngineLock lock(engine.lock);
  (point == SamplePoint::start ? in.startPoint : point == SamplePoint::loop ? in.loopPoint : in.endPoint) = v;
  return reports::Done(help);
}

// The Instrument plays its own sample (or none) from its first to its last frame, loop off.
void PlayWholeSample(Instrument& in, int frames) {
  in.startPoint = in.loopPoint = 0;
  in.endPoint = frames;
  in.loopFlg = in.bidirLoopFlg = 0;
}

}  // namespace

EditReport SetSamplePoint(PlaybackEngine& engine, SamplePoint point, int value) {
  const int help = point == SamplePoint::start ? 143 : point == SamplePoint::loop ? 128 : 125;
  return StorePoint(engine, point, value, help);
}

EditReport SetSamplePointSixteenth(PlaybackEngine& engine, SamplePoint point, int sixteenths) {
  if (sixteenths < 0 || sixteenths > 16 || !ValidCurrent(engine.song)) return {};
  const int64_t frames = PlayedFrames(engine.song, engine.song.currentInstrument);
  const int help = point == SamplePoint::start ? 135 : point == SamplePoint::loop ? 134 : 133;
  return StorePoint(engine, point, sixteenths * frames / 16, help);
}

EditReport SetLoopFlag(PlaybackEngine& engine, bool on) {
  if (!ValidCurrent(engine.song)) return {};
  EngineLock lock(engine.lock);
  engine.song.Instr(engine.song.currentInstrument).loopFlg = on ? 1 : 0;
  return reports::Done(127);
}

EditReport SetBidirLoopFlag(PlaybackEngine& engine, bool on) {
  if (!ValidCurrent(engine.song)) return {};
  EngineLock lock(engine.lock);
  engine.song.Instr(engine.song.currentInstrument).bidirLoopFlg = on ? 1 : 0;
  return reports::Done(122);
}

EditReport MakeLoopPoint(PlaybackEngine& engine, EditorState& state) {
  Song& song = engine.song;
  if (!ValidCurrent(song)) return {};
  const Instrument& in = song.Instr(song.currentInstrument);
  std::vector<int16_t>* played = PlayedSample(song, song.currentInstrument);
  if (!played || played->empty()) return {};
  std::vector<int16_t>& x = *played;
  const int n = std::clamp(state.crossfadeFrames, 20, 19999);
  const int loop = in.loopPoint, end = in.endPoint;
  if (loop < n)
    return Refusal(
        "You need to set the looppoint further from the beginning of the sample or specify a lower number of "
        "samples to crossfade");
  if (end < n || end > int(x.size()) || loop > int(x.size())) return {};  // points outside the sample
  {
    EngineLock lock(engine.lock);
    for (int k = 0; k < n; ++k) {
      int16_t& v = x[size_t(end - n + k)];
      v = static_cast<int16_t>(x[size_t(loop - n + k)] * k / n + (n - k) * v / n);
    }
  }
  state.sampleSelection.Clear();
  return reports::Done(129);
}

EditReport SearchLoopPoint(PlaybackEngine& engine, SearchDirection direction) {
  Song& song = engine.song;
  if (!ValidCurrent(song)) return {};
  Instrument& in = song.Instr(song.currentInstrument);
  const std::vector<int16_t>* played = PlayedSample(song, song.currentInstrument);
  if (!played || played->empty()) return {};
  const std::vector<int16_t>& x = *played;
  const int frames = int(x.size());
  const int r = x[size_t(std::clamp(in.endPoint, 0, frames - 1))];
  const int step = direction == SearchDirection::left ? -1 : 1;
  auto inside = [frames](int i) { return i >= 0 && i < frames; };
  auto difference = [&](int i) { return std::abs(x[size_t(i)] - r); };

  int i = std::clamp(in.loopPoint, 0, frames - 1);
  while (inside(i) && difference(i) >= kSearchNear) i += step;
  if (!inside(i))
    return Refusal(direction == SearchDirection::left
                      ? "Search past the sample boundary. No more looppoint found to the left"
                      : "Search past the sample boundary. No more looppoint found to the right",
                  false, 137);
  while (inside(i) && difference(i) <= kSearchNear) i += step;
  // The walk may end at -1 or F: keep the loop point where a voice may use it.
  EngineLock lock(engine.lock);
  in.loopPoint = std::max(std::min(i, in.endPoint - kMinLoopFrames), 0);
  return reports::Done(137);
}

EditReport ChooseSharedSample(PlaybackEngine& engine, EditorState& state, int sharedSample) {
  Song& song = engine.song;
  if (!ValidCurrent(song)) return {};
  const std::vector<SampleSharingEntry> list = SampleSharingList(song);
  if (std::none_of(list.begin(), list.end(),
                   [sharedSample](const SampleSharingEntry& e) { return e.sharedSample == sharedSample; }))
    return {};
  EngineLock lock(engine.lock);
  Instrument& in = song.Instr(song.currentInstrument);
  in.sharedSample = static_cast<int16_t>(sharedSample);
  const int frames = PlayedFrames(song, song.currentInstrument);
  PlayWholeSample(in, frames);
  ShowWholeSample(state, frames);
  return reports::Done(150);
}

EditReport DeleteSample(PlaybackEngine& engine, EditorState& state, const AskYesNo& ask) {
  Song& song = engine.song;
  if (!ValidCurrent(song)) return {};
  Instrument& in = song.Instr(song.currentInstrument);
  if (in.sharedSample != 0) {
    if (!ask({"Oh oh...",
              "This instrument uses shared sample data so I can't delete the sample... Shall I stop sharing "
              "the sample space instead?",
              MessageIcon::warning}))
      return {};
    EngineLock lock(engine.lock);
    in.sharedSample = 0;
    PlayWholeSample(in, in.SampleFrames());
    ShowWholeSample(state, in.SampleFrames());
    return reports::Done(92);
  }
  EngineLock lock(engine.lock);
  in.sampleData.clear();
  in.sampleData.shrink_to_fit();
  ValidateSamplePoints(song);
  ResetChannels(engine);
  ShowWholeSample(state, 0);
  return reports::Done(93);
}

}  // namespace sonimox
