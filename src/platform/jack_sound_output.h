// The sound output through a JACK server (JACK 2, or PipeWire's JACK): a client with the audio
// outputs "out_left" and "out_right" and the MIDI input "midi_in", whose process callback renders
// exactly each period through the live renderer, with midi_in's events at their frame.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/mixer.h"
#include "engine/sound_output.h"
#include "live/live_renderer.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace sonimox {

inline constexpr const char* kJackLeftPort = "out_left";
inline constexpr const char* kJackRightPort = "out_right";
inline constexpr const char* kJackMidiPort = "midi_in";

struct JackOutputOptions {
  std::string clientName = "sonimox";  // JACK adds a number when the name is taken
  // What midi_in's events do (applied in the process callback under the engine lock); none:
  // they are dropped.
  LiveEventHandler* events = nullptr;
  // Called on one of JACK's threads when the server went away (stopped, crashed, or dropped the
  // client): must be quick and thread-safe (post a message). The output is then no longer
  // running; Start connects to a server again.
  std::function<void()> onServerGone;
  // The share of a period the callback may spend trying the engine lock.
  double lockWaitShare = 0.25;
};

class JackSoundOutput final : public SoundOutput {
 public:
  JackSoundOutput(PlaybackEngine& engine, JackOutputOptions options);
  ~JackSoundOutput() override;
  JackSoundOutput(const JackSoundOutput&) = delete;
  JackSoundOutput& operator=(const JackSoundOutput&) = delete;

  // The latency preference (bytes of the SDL output's lead) is kept for when SDL plays again;
  // JACK's period sets the latency here.
  void SetLatency(int bytes) override { latency_ = bytes; }
  int Latency() const override { return latency_; }
  // Connects to the server when not connected (or when the server went away since), prepares the
  // mixer and lets the callback render. 0, or kAudioSystemFailed (2) with the reason when no
  // server takes the client. Takes the engine lock.
  int Start() override;
  // The callback gives silence and touches nothing of the engine; the client stays, and so do
  // the connections the user made to its ports. Takes the engine lock.
  void Stop() override;
  void Clear() override;
  UserMessage StartMessage(int code) const override;
  bool Running() const override;
  std::array<int, 16> CpuHistory() const override;
  MixerState* OutputMixer() override { return mixer_.get(); }

  // A client is open on a server that has not gone away.
  bool Connected() const;
  // The client's name as the server knows it; empty while not connected.
  std::string ClientName() const;
  int SampleRate() const { return rate_; }
  int PeriodFrames() const;
  // Frames from a MIDI event to its sound in the output (the converter's lag; 0 at 44100 Hz).
  int NoteLatencyFrames() const { return renderer_.LatencyFrames(); }
  LiveFigures Figures() const { return renderer_.Figures(); }
  uint64_t Xruns() const { return xruns_.load(std::memory_order_relaxed); }
  // Events of midi_in beyond what one period holds (kMaxPeriodEvents), dropped.
  uint64_t DroppedEvents() const { return droppedEvents_.load(std::memory_order_relaxed); }
  // Connects out_left and out_right to the server's first two physical playback ports.
  bool ConnectPlayback();

  static constexpr int kMaxPeriodEvents = 1024;

 private:
  // On JACK's threads.
  void Process(uint32_t frames);
  void ServerWentAway();
  bool Open();
  void Close();

  PlaybackEngine& engine_;
  JackOutputOptions options_;
  std::unique_ptr<MixerState> mixer_;
  LiveRenderer renderer_;
  int latency_ = 27648;
  jack_client_t* client_ = nullptr;
  jack_port_t* left_ = nullptr;
  jack_port_t* right_ = nullptr;
  jack_port_t* midi_ = nullptr;
  int rate_ = 0;
  std::string reason_;
  std::atomic<bool> rendering_{false};  // Start..Stop: the callback renders
  std::atomic<bool> serverGone_{false};
  std::atomic<uint64_t> xruns_{0}, droppedEvents_{0};
  std::array<LiveEvent, kMaxPeriodEvents> events_{};  // the callback's own
};

}  // namespace sonimox
