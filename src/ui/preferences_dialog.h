// "Sonimox - Preferences": latency, keyboard polyphony, help bar and tooltips.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace sonimox {

struct AppContext;

// The list entry for a latency: 0, 1, 2, or -1 for any other value.
int LatencyEntry(int latencyBytes);

class PreferencesDialog : public QDialog {
  Q_OBJECT
 public:
  PreferencesDialog(AppContext& ctx, QWidget* parent);

  QComboBox* latencyList() const { return latency_; }

 private:
  void LatencyChosen(int entry);

  AppContext& ctx_;
  QComboBox* latency_ = nullptr;
};

}  // namespace sonimox
