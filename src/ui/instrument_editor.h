// The instrument editor (screen 2, "Sonimox - Instrument Edit"): the Instrument's parameters, its
// arpeggio table, its four effect slots, its 16 waves in the wave display with the wave
// operations, the instrument list and the instrument and waveform files. Keys and MIDI notes play
// the Instrument being edited.
#pragma once

#include <array>

#include <QTimer>

#include "edit/edit_report.h"
#include "ui/editor_screen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace sonimox {

class ValueField;
class WaveDisplay;

inline constexpr int kWaveRefreshTimer = 99;  // the wave display's refresh, every 40 ms

class InstrumentEditor : public EditorScreen {
  Q_OBJECT
 public:
  explicit InstrumentEditor(AppContext& ctx);
  ~InstrumentEditor() override;

  WaveDisplay* waveDisplay() const { return display_; }
  QTimer& waveTimer() { return waveTimer_; }

  // Refreshing the displays: every value, the arpeggio steps, the check boxes, the effect type with
  // its variable names and enabled controls, the sample name and the instrument list, rebuilt.
  void RefreshControls();
  // An undo or redo: every control and the whole wave display.
  void SongChanged() override;
  // A value field changed: every control and what changed of the wave display.
  void ControlChanged() override;

  // The commands behind the buttons of the instrument list, the sample and the files.
  void RenameCommand();
  void NewInstrumentCommand();
  void DeleteInstrumentCommand();
  void DeleteSampleCommand();
  void LoadInstrumentCommand();
  void SaveInstrumentCommand();
  void LoadWaveformCommand();
  void SaveWaveformCommand();

 protected:
  void OnOpen() override;
  void OnClose() override;
  void KeyMessage(const KeyStroke& key) override;
  void MidiEventsQueued() override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void BuildInstrumentGroup();
  void BuildArpeggioGrid(int x, int y);
  void BuildEffectArea();
  void BuildWaveArea();
  void EnableEffectControls(int type);
  // What an operation reports, then the controls and the wave display (wholly or what changed).
  void AfterOperation(const EditReport& report, bool fullWaveRefresh);

  WaveDisplay* display_ = nullptr;
  QTimer waveTimer_;
  QComboBox* instrumentList_ = nullptr;
  QComboBox* typeList_ = nullptr;
  QComboBox* presetList_ = nullptr;
  QLineEdit* sampleName_ = nullptr;
  QLabel* variableLabels_[2] = {};
  QCheckBox* oscBoxes_[2] = {};
  QCheckBox* resetEffectBox_ = nullptr;
  QCheckBox* resetWaveBox_ = nullptr;
};

}  // namespace sonimox
