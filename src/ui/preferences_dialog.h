// "Sonimox - Preferences": latency, keyboard polyphony, help bar, tooltips, the autosave period and
// the memory the undo history may keep.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace sonimox {

struct AppContext;

// The list entry for a latency: 0, 1, 2, or -1 for any other value.
int LatencyEntry(int latencyBytes);

class PreferencesDialog : public QDialog {
  Q_OBJECT
 public:
  PreferencesDialog(AppContext& ctx, QWidget* parent);

  QComboBox* latencyList() const { return latency_; }
  QSpinBox* autosaveMinutes() const { return autosave_; }
  QSpinBox* undoMegabytes() const { return undo_; }

 private:
  void LatencyChosen(int entry);
  void AutosaveChosen(int minutes);
  void UndoMemoryChosen(int megabytes);

  AppContext& ctx_;
  QComboBox* latency_ = nullptr;
  QSpinBox* autosave_ = nullptr;
  QSpinBox* undo_ = nullptr;
};

}  // namespace sonimox
