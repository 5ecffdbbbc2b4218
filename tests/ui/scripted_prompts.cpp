/*
 * Answers each prompt from queues filled before the run, front first, and appends every prompt,
 * answered or not, to asked with its kind, text, caption and icon.
 */
#include "ui/scripted_prompts.h"

namespace sonimox {

void ScriptedPrompts::Message(QWidget*, const UserMessage& message) {
  asked.push_back({QStringLiteral("message"), QString::fromStdString(message.text),
                   QString::fromStdString(message.caption), message.icon});
}

bool ScriptedPrompts::AskYesNo(QWidget*, const UserMessage& question) {
  asked.push_back({QStringLiteral("question"), QString::fromStdString(question.text),
                   QString::fromStdString(question.caption), question.icon});
  // An empty queue or declining_ gives No without consuming an answer, so queued answers wait for
  // later questions.
  if (yesNo.empty() || declining_) return false;
  const bool answer = yesNo.front();
  yesNo.pop_front();
  return answer;
}

std::optional<QString> ScriptedPrompts::OpenFile(QWidget*, const QString& filter, const QString&) {
  asked.push_back({QStringLiteral("open"), filter, {}, MessageIcon::question});
  if (files.empty() || declining_) return std::nullopt;
  const QString f = files.front();
  files.pop_front();
  // An empty string stands for Cancel but is still consumed, so the next file answer goes to the
  // next dialog.
  if (f.isEmpty()) return std::nullopt;
  return f;
}

std::optional<QString> ScriptedPrompts::SaveFile(QWidget*, const QString& filter, const QString&) {
  asked.push_back({QStringLiteral("save"), filter, {}, MessageIcon::question});
  if (files.empty() || declining_) return std::nullopt;
  const QString f = files.front();
  files.pop_front();
  if (f.isEmpty()) return std::nullopt;
  return f;
}

ValueEntry ScriptedPrompts::EnterValue(QWidget*) {
  asked.push_back({QStringLiteral("value"), {}, {}, MessageIcon::question});
  // A default-constructed ValueEntry is returned, and nothing is popped.
  if (values.empty() || declining_) return {};
  ValueEntry v = values.front();
  values.pop_front();
  return v;
}

}  // namespace sonimox
