// The point rules that keep an Instrument's start, loop and end inside the sample it plays, and the
// sample-sharing list. Used by the sample operations, the instrument list operations, loading a
// sample and the sample editor screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edit/editor_state.h"
#include "model/song.h"

namespace sonimox {

// The sample editor keeps the end point at least this many frames after the start and loop points.
inline constexpr int kMinLoopFrames = 128;

// After any change of a sample's size or existence, for every Instrument: ends a sharing whose
// source has no sample data, then brings the points back inside the played sample:
// end in 0..F (and, below F, at least loop + 128 and start + 128, never above F), start and loop
// in 0..end - 128 (never negative; all three are 0 without a sample). Call with the engine lock held.
void ValidateSamplePoints(Song& song);

// One entry of the "Share sampledata from instrument:" list.
struct SampleSharingEntry {
  std::string text;      // "No Sample Sharing" or "%d:%s"
  int sharedSample = 0;  // the value choosing it stores: 0, or the 1-based Instrument number
  bool operator==(const SampleSharingEntry&) const = default;
};
// "No Sample Sharing", then every Instrument that has sample data of its own, in order.
std::vector<SampleSharingEntry> SampleSharingList(const Song& song);
// Index of the entry for a sharedSample value, 0 ("No Sample Sharing") when it is not listed.
int SharingListIndex(const std::vector<SampleSharingEntry>& list, int sharedSample);

// The sample display shows the whole played sample (0..frames) and both selections are cleared.
void ShowWholeSample(EditorState& state, int frames);

}  // namespace sonimox
