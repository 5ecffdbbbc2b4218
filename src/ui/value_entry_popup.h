// The value popup: a small captionless edit box at the mouse cursor for typing one number.
#pragma once

#include <QDialog>

#include "ui/prompts.h"

class QLineEdit;

namespace sonimox {

struct KeyboardState;
class KeyTarget;

inline constexpr int kValueTextLimit = 480;

// The leading decimal number of `text` as the C library reads it: leading blanks and a sign
// allowed, reading stops at the first non-digit, 0 without a number; limited to 32 bits.
int ParseLeadingInt(const QString& text);

class ValueEntryPopup : public QDialog {
  Q_OBJECT
 public:
  // Takes the keyboard target away while open, so digits typed into the box play no notes.
  ValueEntryPopup(KeyboardState& keyboard, QWidget* parent = nullptr);
  ~ValueEntryPopup() override;

  const ValueEntry& entry() const { return entry_; }
  QLineEdit* edit() const { return edit_; }

  void done(int r) override;

 private:
  KeyboardState& keyboard_;
  KeyTarget* savedTarget_ = nullptr;
  QLineEdit* edit_ = nullptr;
  ValueEntry entry_;
};

}  // namespace sonimox
