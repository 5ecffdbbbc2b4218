// The preferences dialog: every change acts at once; "Accept" only closes it.
#include "ui/preferences_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "ui/app_context.h"
#include "ui/autosave_run.h"
#include "ui/dialog_units.h"

namespace sonimox {

namespace {
constexpr int32_t kLatencies[3] = {kLatencyShort, kLatencyMedium, kLatencyLong};
}  // namespace

int LatencyEntry(int latencyBytes) {
  for (int i = 0; i < 3; ++i)
    if (kLatencies[i] == latencyBytes) return i;
  return -1;
}

PreferencesDialog::PreferencesDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setWindowTitle(QStringLiteral("Sonimox - Preferences"));
  setFont(DialogFont());
  setFixedSize(DluX(186), DluY(95));

  PlaceControl<QLabel>(this, 0, 5, 7, 52, 8, QStringLiteral("Sound Latency:"));
  latency_ = PlaceControl<QComboBox>(this, 1254, 59, 4, 121, 12);
  latency_->addItem(QStringLiteral("Short response / No buffers"));
  latency_->addItem(QStringLiteral("Medium response /  Medium buffers"));
  latency_->addItem(QStringLiteral("Long response /  Large buffers"));
  latency_->setCurrentIndex(LatencyEntry(ctx.settings.latencyBytes));
  // Each entry shows whole: at a font wider than the one the dialog was drawn for, the list grows
  // to its longest entry and the dialog with it.
  latency_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  latency_->resize(std::max(latency_->width(), latency_->sizeHint().width()), latency_->height());
  const int margin = DluX(186) - DluX(59 + 121);
  setFixedSize(std::max(width(), latency_->geometry().right() + 1 + margin), height());
  connect(latency_, &QComboBox::activated, this, &PreferencesDialog::LatencyChosen);

  struct Flag {
    int id;
    int y;
    const char* caption;
    int32_t* field;
  };
  const Flag flags[] = {{1190, 29, "Keyboard Polyphonic", &ctx.settings.polyphonicKeyboard},
                        {1191, 41, "Disable help message bar", &ctx.settings.helpBarDisabled},
                        {1192, 53, "Disable popup help", &ctx.settings.popupHelpDisabled}};
  for (const Flag& f : flags) {
    auto* box = PlaceControl<QCheckBox>(this, f.id, 3, f.y, 120, 10, QString::fromLatin1(f.caption));
    box->setChecked(*f.field != 0);
    int32_t* field = f.field;
    connect(box, &QCheckBox::clicked, this, [field] { *field = *field ? 0 : 1; });
  }

  // How often unsaved changes are autosaved, in minutes; 0 turns autosave off.
  PlaceControl<QLabel>(this, 0, 126, 29, 56, 8, QStringLiteral("Autosave every:"));
  autosave_ = PlaceControl<QSpinBox>(this, 1193, 126, 39, 54, 12);
  autosave_->setRange(0, kMaxAutosaveMinutes);
  autosave_->setSuffix(QStringLiteral(" min"));
  autosave_->setSpecialValueText(QStringLiteral("Off"));
  autosave_->setValue(ctx.settings.autosaveMinutes);
  connect(autosave_, &QSpinBox::valueChanged, this, &PreferencesDialog::AutosaveChosen);

  // How much memory the undo history may keep; a larger edit asks before it is made.
  PlaceControl<QLabel>(this, 0, 126, 55, 56, 8, QStringLiteral("Undo memory:"));
  undo_ = PlaceControl<QSpinBox>(this, 1194, 126, 65, 54, 12);
  undo_->setRange(kMinUndoMegabytes, kMaxUndoMegabytes);
  undo_->setSingleStep(16);
  undo_->setSuffix(QStringLiteral(" MB"));
  undo_->setValue(ctx.settings.undoMegabytes);
  connect(undo_, &QSpinBox::valueChanged, this, &PreferencesDialog::UndoMemoryChosen);

  auto* accept = PlaceControl<QPushButton>(this, 1, 66, 70, 50, 14, QStringLiteral("Accept"));
  if (width() > DluX(186)) accept->move((width() - accept->width()) / 2, accept->y());  // stays centred
  accept->setDefault(true);
  connect(accept, &QPushButton::clicked, this, &QDialog::accept);
}

void PreferencesDialog::LatencyChosen(int entry) {
  if (entry < 0 || entry > 2) return;
  ctx_.settings.latencyBytes = kLatencies[entry];
  ctx_.RestartAudio(this, /*resetChannels=*/true);
}

void PreferencesDialog::UndoMemoryChosen(int megabytes) {
  ctx_.settings.undoMegabytes = megabytes;
  ctx_.session.door.history.SetBudget(UndoBudgetBytes(ctx_.settings));  // the oldest steps go when it shrinks
}

void PreferencesDialog::AutosaveChosen(int minutes) {
  ctx_.settings.autosaveMinutes = minutes;
  if (ctx_.autosave) ctx_.autosave->SetMinutes(minutes);
}

}  // namespace sonimox
