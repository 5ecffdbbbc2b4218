// The tracker's prompts: QMessageBox, QFileDialog and the ValueEntryPopup.
#pragma once

#include "ui/prompts.h"

namespace sonimox {

class FileFolders;
struct KeyboardState;

class QtPrompts final : public Prompts {
 public:
  // With `folders`, each file dialog opens in the folder last used for its kind of file, and
  // keeps the folder of the file chosen.
  explicit QtPrompts(KeyboardState& keyboard, FileFolders* folders = nullptr)
      : keyboard_(keyboard), folders_(folders) {}
  void Message(QWidget* parent, const UserMessage& message) override;
  bool AskYesNo(QWidget* parent, const UserMessage& question) override;
  std::optional<QString> OpenFile(QWidget* parent, const QString& filter, const QString& defaultExtension) override;
  std::optional<QString> SaveFile(QWidget* parent, const QString& filter, const QString& defaultExtension) override;
  ValueEntry EnterValue(QWidget* parent) override;

 private:
  // The dialog in the folder of the filter's kind; the chosen file's folder kept for it.
  std::optional<QString> RunFileDialog(QWidget* parent, const QString& filter,
                                       const QString& defaultExtension, bool save);

  KeyboardState& keyboard_;
  FileFolders* folders_;
};

}  // namespace sonimox
