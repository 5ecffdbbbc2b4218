#include "ui/scripted_prompts.h"

namespace sonimox {

void ScriptedPrompts::Message(QWidget*, const QString& text, const QString& caption, PromptIcon icon) {
  asked.push_back({QStringLiteral("message"), text, caption, icon});
}

bool ScriptedPrompts::AskYesNo(QWidget*, const QString& text, const QString& caption, PromptIcon icon) {
  asked.push_back({QStringLiteral("question"), text, caption, icon});
  if (yesNo.empty() || declining_) return false;
  const bool answer = yesNo.front();
  yesNo.pop_front();
  return answer;
}

std::optional<QString> ScriptedPrompts::OpenFile(QWidget*, const QString& filter, const QString&) {
  asked.push_back({QStringLiteral("open"), filter, {}, PromptIcon::Question});
  if (files.empty() || declining_) return std::nullopt;
  const QString f = files.front();
  files.pop_front();
  if (f.isEmpty()) return std::nullopt;
  return f;
}

std::optional<QString> ScriptedPrompts::SaveFile(QWidget*, const QString& filter, const QString&) {
  asked.push_back({QStringLiteral("save"), filter, {}, PromptIcon::Question});
  if (files.empty() || declining_) return std::nullopt;
  const QString f = files.front();
  files.pop_front();
  if (f.isEmpty()) return std::nullopt;
  return f;
}

ValueEntry ScriptedPrompts::EnterValue(QWidget*) {
  asked.push_back({QStringLiteral("value"), {}, {}, PromptIcon::Question});
  if (values.empty() || declining_) return {};
  ValueEntry v = values.front();
  values.pop_front();
  return v;
}

}  // namespace sonimox
