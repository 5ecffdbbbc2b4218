// The tracker's prompts: QMessageBox, QFileDialog and the ValueEntryPopup.
#pragma once

#include "ui/prompts.h"

namespace sonimox {

struct KeyboardState;

class QtPrompts final : public Prompts {
 public:
  explicit QtPrompts(KeyboardState& keyboard) : keyboard_(keyboard) {}
  void Message(QWidget* parent, const QString& text, const QString& caption, PromptIcon icon) override;
  bool AskYesNo(QWidget* parent, const QString& text, const QString& caption, PromptIcon icon) override;
  std::optional<QString> OpenFile(QWidget* parent, const QString& filter, const QString& defaultExtension) override;
  std::optional<QString> SaveFile(QWidget* parent, const QString& filter, const QString& defaultExtension) override;
  ValueEntry EnterValue(QWidget* parent) override;

 private:
  KeyboardState& keyboard_;
};

}  // namespace sonimox
