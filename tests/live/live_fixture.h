// A sound module on the feature song's Instruments, a scripted MIDI sequence, and the two ways to
// play it: a live renderer in blocks, and the plain offline render (MixFrames split at each
// event's frame) that the live one must equal at 44100 Hz.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/feature_song.h"
#include "engine/mixer.h"
#include "engine/sound_output.h"
#include "live/live_renderer.h"
#include "live/module_event_handler.h"
#include "midi/midi_module.h"

namespace sonimox::testing {

// A message at an absolute frame of the stream.
struct TimedMessage {
  int64_t frame;
  uint32_t message;
};

// The module: MIDI channel 0 plays Instrument 1 on 4 voices with echo, channel 1 Instrument 3 on
// 3 voices and answers program and control changes; the engine's mixer started.
struct ModuleRig {
  Song song;
  PlaybackEngine engine{song};
  MidiState midi;
  std::unique_ptr<MixerState> mixer = std::make_unique<MixerState>();
  ModuleEventHandler handler{midi};

  ModuleRig() {
    BuildFeatureSong(engine);
    midi.setups[0] = {.active = 1, .instrumentIndex = 0, .reservedChannels = 4, .echoLevel = 120};
    midi.setups[1] = {.active = 1,
                      .instrumentIndex = 2,
                      .programChange = 1,
                      .controlChange = 1,
                      .reservedChannels = 3,
                      .echoLevel = 30};
    EngineOnlySoundOutput output;
    EnterMidiModule(midi, engine, output);
    SetMidiEchoDelay(engine, 3000);
    StartMixer(engine, *mixer);
  }
};

// Notes on and off, a velocity-0 release, a program change, control changes 16 and 17, two
// events at one frame, one at frame 0, and control change 123 near the end.
inline std::vector<TimedMessage> ScriptedSequence() {
  return {
      {0, PackMidiMessage(0x90, 60, 100)},    {1, PackMidiMessage(0x90, 64, 90)},
      {777, PackMidiMessage(0x91, 48, 100)},  {1500, PackMidiMessage(0x80, 60, 0)},
      {2048, PackMidiMessage(0x90, 67, 80)},  {2048, PackMidiMessage(0x90, 71, 80)},
      {3001, PackMidiMessage(0xC1, 3)},       {3500, PackMidiMessage(0x91, 50, 100)},
      {4100, PackMidiMessage(0xB1, 16, 4)},   {4100, PackMidiMessage(0xB1, 17, 40)},
      {5000, PackMidiMessage(0x90, 64, 0)},   {6999, PackMidiMessage(0x90, 72, 127)},
      {9000, PackMidiMessage(0x81, 48, 0)},   {12345, PackMidiMessage(0x90, 60, 100)},
      {15000, PackMidiMessage(0x80, 67, 0)},  {18000, PackMidiMessage(0x91, 55, 100)},
      {21000, PackMidiMessage(0xB0, 123, 0)}, {21500, PackMidiMessage(0x90, 62, 100)},
  };
}

// The offline render at 44100 Hz: MixFrames up to each event's frame, then the event.
inline std::vector<int16_t> OfflineRender(ModuleRig& rig, const std::vector<TimedMessage>& events,
                                          int frames) {
  std::vector<int16_t> out;
  int64_t at = 0;
  const auto mixTo = [&](int64_t to) {
    while (at < to) {
      const int n = int(std::min<int64_t>(to - at, kMixBufferFrames));
      MixFrames(rig.engine, *rig.mixer, n);
      out.insert(out.end(), rig.mixer->mixBuffer.begin(), rig.mixer->mixBuffer.begin() + 2 * n);
      at += n;
    }
  };
  for (const TimedMessage& e : events) {
    mixTo(e.frame);
    EngineLock lock(rig.engine.lock);
    ApplyMidiModuleEvent(rig.midi, rig.engine, e.message);
  }
  mixTo(frames);
  return out;
}

// Block lengths: the same length throughout, or (0) lengths that vary from 1 to 2500.
inline std::vector<int> Blocks(int length, int frames) {
  std::vector<int> out;
  uint32_t x = 12345;
  for (int done = 0; done < frames;) {
    int n = length;
    if (length == 0) {
      x = x * 1103515245u + 12345u;
      n = 1 + int((x >> 8) % 2500);
    }
    n = std::min(n, frames - done);
    out.push_back(n);
    done += n;
  }
  return out;
}

// Plays the events through `renderer` in blocks, each event at its frame within its block.
// Returns left and right in one interleaved vector of floats.
inline std::vector<float> LiveRender(LiveRenderer& renderer, const std::vector<TimedMessage>& events,
                                     const std::vector<int>& blocks) {
  std::vector<float> out;
  std::vector<float> left, right;
  std::vector<LiveEvent> blockEvents;
  size_t next = 0;
  int64_t start = 0;
  for (int n : blocks) {
    blockEvents.clear();
    for (; next < events.size() && events[next].frame < start + n; ++next)
      blockEvents.push_back({uint32_t(events[next].frame - start), events[next].message});
    left.assign(size_t(n), -9.0f);
    right.assign(size_t(n), -9.0f);
    renderer.Render(n, blockEvents.data(), int(blockEvents.size()), left.data(), right.data());
    for (int i = 0; i < n; ++i) {
      out.push_back(left[size_t(i)]);
      out.push_back(right[size_t(i)]);
    }
    start += n;
  }
  return out;
}

}  // namespace sonimox::testing
