// Every message box, question, file dialog and value popup of the tracker goes through Prompts.
// QtPrompts shows the real dialogs; tests give scripted answers.
#pragma once

#include <optional>

#include <QString>

#include "model/user_message.h"

class QWidget;

namespace sonimox {

struct ValueEntry {
  bool accepted = false;
  int value = 0;   // the typed text's leading decimal number, 0 without one
  QString text;    // what was typed, at most 480 characters
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box with an OK button: the message's caption, text and icon.
  virtual void Message(QWidget* parent, const UserMessage& message) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const UserMessage& question) = 0;
  // File dialogs. `filter` is written "Desc (*.ext)|*.ext|All Files (*.*)|*.*||"; `defaultExtension`
  // (".sms", or empty) is added to a typed name without one. Empty optional on Cancel.
  virtual std::optional<QString> OpenFile(QWidget* parent, const QString& filter,
                                          const QString& defaultExtension) = 0;
  virtual std::optional<QString> SaveFile(QWidget* parent, const QString& filter,
                                          const QString& defaultExtension) = 0;
  // The value popup at the mouse cursor.
  virtual ValueEntry EnterValue(QWidget* parent) = 0;

  // The program is ending: from now on nothing is shown, every question is answered No, every
  // file dialog and value popup is cancelled.
  void Decline() { declining_ = true; }

 protected:
  bool declining_ = false;
};

// "Desc (*.ext)|*.ext|…||" as Qt writes it: "Desc (*.ext);;…". "*.*" becomes "*".
QString ConvertFileFilter(const QString& filter);
// The chosen name with `defaultExtension` added when it has no extension of its own.
QString WithDefaultExtension(const QString& path, const QString& defaultExtension);

}  // namespace sonimox
