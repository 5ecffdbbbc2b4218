// A Song with its engine and editor state for the editing-operation tests.
#pragma once

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "edit/editor_state.h"
#include "edit/session.h"
#include "edit/song_door.h"
#include "engine/engine.h"
#include "engine/sound_output.h"
#include "model/song.h"

namespace sonimox {

// Stands in for the sound output: records every start with the channels in use then and whether
// the channels were reset since the stop before it, and answers `startResult`.
class RecordingSoundOutput final : public SoundOutput {
 public:
  struct Restart {
    int channels;
    bool reset;
    bool operator==(const Restart&) const = default;
  };
  explicit RecordingSoundOutput(PlaybackEngine& engine) : engine_(engine) {}
  std::vector<Restart> starts;
  int startResult = 0;
  int clears = 0;

  void SetLatency(int bytes) override { latency_ = bytes; }
  int Latency() const override { return latency_; }
  int Start() override {
    ChannelState& probe = engine_.channels[kChannels - 1];
    const bool reset = probe.note != kMarker;
    if (!reset) probe.note = markedNote_;
    starts.push_back({engine_.channelsInUse, reset});
    running_ = startResult == 0;
    return startResult;
  }
  void Stop() override {
    // A reset between this stop and the next start clears the marker.
    ChannelState& probe = engine_.channels[kChannels - 1];
    markedNote_ = probe.note;
    probe.note = kMarker;
    running_ = false;
  }
  void Clear() override { ++clears; }
  UserMessage StartMessage(int code) const override {
    return {kSoundCaption, "sound error " + std::to_string(code), MessageIcon::warning};
  }
  bool Running() const override { return running_; }

 private:
  static constexpr int kMarker = -7777;
  PlaybackEngine& engine_;
  int latency_ = 27648;
  int markedNote_ = 0;
  bool running_ = false;
};

// A session that plays through a RecordingSoundOutput.
inline Session::MakeOutput RecordingOutput() {
  return [](PlaybackEngine& engine) { return std::make_unique<RecordingSoundOutput>(engine); };
}

struct EditFixture {
  Session session{RecordingOutput()};
  Song& song = session.song;
  PlaybackEngine& engine = session.engine;
  EditorState& state = session.editor;
  RecordingSoundOutput& sound = static_cast<RecordingSoundOutput&>(session.sound());
  SongDoor& door = session.door;

  EditFixture() { NewSong(engine); }

  // Appends template Instruments until there are `count`.
  void Instruments(int count) {
    while (int(song.instruments.size()) < count)
      song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  }
  // Frames 0, 1, 2, ... (or `first` + k) as Instrument i's own sample, points 0, 0, F.
  void GiveSample(int i, int frames, int first = 0) {
    Instrument& in = song.Instr(i);
    in.sampleData.resize(size_t(frames));
    std::iota(in.sampleData.begin(), in.sampleData.end(), int16_t(first));
    in.startPoint = in.loopPoint = 0;
    in.endPoint = frames;
  }
  // A channel that looks as if it were playing: reset clears these.
  void SoundChannel(int c) {
    engine.channels[size_t(c)].instrument = 0;
    engine.channels[size_t(c)].note = 60;
  }
  bool ChannelsReset() const {
    for (const ChannelState& ch : engine.channels)
      if (ch.instrument != -1 || ch.note != 0) return false;
    return true;
  }
};

// The Song invariants plus the point rules of every Instrument's played sample.
inline std::string CheckEditedSong(const Song& song) {
  std::string broken = CheckSongInvariants(song);
  if (!broken.empty()) return broken;
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    const Instrument& in = *song.instruments[i];
    const size_t owner = in.sharedSample > 0 ? size_t(in.sharedSample - 1) : i;
    const int32_t frames = song.instruments[owner]->SampleFrames();
    const std::string who = "instrument " + std::to_string(i) + ": ";
    if (in.endPoint < 0 || in.endPoint > frames) return who + "end outside the sample";
    if (in.startPoint < 0 || in.loopPoint < 0) return who + "negative start or loop";
    if (frames >= 128 && (in.startPoint > in.endPoint - 128 || in.loopPoint > in.endPoint - 128))
      return who + "start or loop closer than 128 frames to the end";
    if (frames < 128 && (in.startPoint != 0 || in.loopPoint != 0)) return who + "points in a short sample";
  }
  return {};
}

}  // namespace sonimox
