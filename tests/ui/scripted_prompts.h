// Prompts with answers given in advance, and a record of every question asked.
#pragma once

#include <deque>
#include <vector>

#include "ui/prompts.h"

namespace sonimox {

struct AskedPrompt {
  QString kind;  // "message", "question", "open", "save", "value"
  QString text;
  QString caption;
  MessageIcon icon = MessageIcon::warning;
};

class ScriptedPrompts final : public Prompts {
 public:
  std::deque<bool> yesNo;                 // answers to questions, in order (missing: No)
  std::deque<QString> files;  // answers to file dialogs (missing or empty: Cancel)
  std::deque<ValueEntry> values;          // answers to value popups (missing: not accepted)
  std::vector<AskedPrompt> asked;

  void Message(QWidget*, const UserMessage& message) override;
  bool AskYesNo(QWidget*, const UserMessage& question) override;
  std::optional<QString> OpenFile(QWidget*, const QString& filter, const QString& ext) override;
  std::optional<QString> SaveFile(QWidget*, const QString& filter, const QString& ext) override;
  ValueEntry EnterValue(QWidget*) override;
};

}  // namespace sonimox
