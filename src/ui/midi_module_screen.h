// The MIDI module (screen 4, "Sonimox - Midi Module"): Sonimox as a sound module for incoming MIDI.
// For each of the 16 MIDI channels: whether it is processed, the Instrument that plays it, whether
// program and control changes act, how many playback channels it reserves and their echo; the echo
// delay and the amplification of the output; the input device; the processor meter and the MIDI
// activity light. None of this is Song data: it lives in the MIDI state and the engine's MIDI mix,
// outlives the screen, and is no undo step.
#pragma once

#include <array>
#include <vector>

#include <QTimer>

#include "ui/editor_screen.h"


namespace sonimox {

class CpuMeter;
class DropList;

inline constexpr int kMidiModuleLoadTimer = 123;  // 100 ms: the processor meter

// The controls of one channel row.
enum class MidiRowControl {
  active,
  instrument,
  programChange,
  controlChange,
  channels,  // the channel count's value button, "-" and "+"
  channelsMinus,
  channelsPlus,
  echo,  // the echo level's value button, "-" and "+"
  echoMinus,
  echoPlus,
};
// The identifier of control `control` of channel row `row`.
int MidiRowId(int row, MidiRowControl control);

class MidiModule : public EditorScreen {
  Q_OBJECT
 public:
  explicit MidiModule(AppContext& ctx);
  ~MidiModule() override;

  // Writes the whole module state into the controls: the channel counts and echo levels, the
  // delay and the amplification, the three boxes and the Instrument of each row, the device.
  void RefreshMidiModule();
  // The processor meter from 16 render times (percent of the timer period): their 16-bit sum
  // shifted right by 4, as a figure and as the bar's position.
  void ShowLoad(const std::array<int, 16>& history);
  // Reads the input devices again and lists them (done each time the device list opens).
  void ReadDevices();

  bool activityLit() const;
  QTimer& loadTimer() { return loadTimer_; }

  // Handles every queued MIDI event as the sound module (WM_USER+2).
  void MidiEventsQueued() override;
  // The Song changed under the screen (an undo or redo): the Instrument lists are filled again.
  void SongChanged() override;
  // Back to the Subsong's channels and mix, then to the other screen.
  void HandOver(ScreenId target) override;

 protected:
  void OnOpen() override;
  void OnClose() override;
  // A new Song restarted the output with its Subsong's channels: back to the reserved channels
  // and the module's mix, then the Instrument lists.
  void SongReplaced() override;

 private:
  void BuildControls();
  void AddChannelRow(std::vector<struct ControlRow>& rows, int row);
  void FillInstrumentLists();
  void ShowDevices();
  // The channel count of a row changed: the controls and the sound output follow.
  void ReservationChanged();
  // Says in the help bar that the chosen device is not there.
  void ShowDeviceAbsent();
  // The help bar's note of MIDI channels that fell back to Instrument 1.
  void ShowFallBack(const std::vector<MissingInstrument>& missing);

  DropList* deviceList_ = nullptr;
  CpuMeter* meter_ = nullptr;
  QWidget* light_ = nullptr;
  QTimer loadTimer_;
};

}  // namespace sonimox
