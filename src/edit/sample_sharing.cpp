// Played sample, point validation and the sample-sharing list.
#include "edit/sample_sharing.h"

#include <algorithm>

namespace sonimox {

namespace {

bool NamesInstrumentWithSample(const Song& song, int sharedSample) {
  return sharedSample >= 1 && size_t(sharedSample) <= song.instruments.size() &&
         song.Instr(sharedSample - 1).HasSample();
}

}  // namespace

void ValidateSamplePoints(Song& song) {
  for (int i = 0; i < int(song.instruments.size()); ++i) {
    Instrument& in = song.Instr(i);
    if (in.sharedSample != 0 && !NamesInstrumentWithSample(song, in.sharedSample)) in.sharedSample = 0;
  }
  for (int i = 0; i < int(song.instruments.size()); ++i) {
    Instrument& in = song.Instr(i);
    const int32_t frames = PlayedFrames(song, i);
    const int32_t start = std::clamp(in.startPoint, 0, frames);
    const int32_t loop = std::clamp(in.loopPoint, 0, frames);
    int32_t end = std::clamp(in.endPoint, 0, frames);
    // Raising the end for the 128-frame distance never takes it past the sample's last frame.
    if (end < frames) end = std::min(std::max({end, loop + kMinLoopFrames, start + kMinLoopFrames}), frames);
    in.endPoint = end;
    // A sample shorter than 128 frames cannot keep the distance; its points then stay at 0.
    in.startPoint = std::max(std::min(start, end - kMinLoopFrames), 0);
    in.loopPoint = std::max(std::min(loop, end - kMinLoopFrames), 0);
  }
}

std::vector<SampleSharingEntry> SampleSharingList(const Song& song) {
  std::vector<SampleSharingEntry> list{{"No Sample Sharing", 0}};
  for (int i = 0; i < int(song.instruments.size()); ++i)
    if (song.Instr(i).HasSample())
      list.push_back({std::to_string(i + 1) + ":" + FixedString(song.Instr(i).name), i + 1});
  return list;
}

int SharingListIndex(const std::vector<SampleSharingEntry>& list, int sharedSample) {
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k].sharedSample == sharedSample) return int(k);
  return 0;
}

void ShowWholeSample(EditorState& state, int frames) {
  state.viewStart = 0;
  state.viewEnd = frames;
  state.sampleSelection.Clear();
  state.previousSelection.Clear();
}

}  // namespace sonimox
