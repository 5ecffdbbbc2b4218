// Message boxes, questions and file dialogs shown with Qt, with the tracker's captions and icons.
#include "ui/qt_prompts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "ui/file_folders.h"
#include "ui/value_entry_popup.h"

namespace sonimox {

namespace {

// Maps the message's icon kind onto QMessageBox's icons. MessageIcon::none, and any value outside
// the three named cases, falls out of the switch to NoIcon.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::warning: return QMessageBox::Warning;
    case MessageIcon::information: return QMessageBox::Information;
    case MessageIcon::question: return QMessageBox::Question;
    case MessageIcon::none: break;
  }
  return QMessageBox::NoIcon;
}

// The message's own texts (UTF-8).
QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The pipe-separated text is read as description and pattern pairs. For example, "Songs
// (*.sms)|*.sms|All Files (*.*)|*.*||" splits into six parts, and the last two are empty, so the
// result is "Songs (*.sms);;All Files (*)".
QString ConvertFileFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  // Steps over the parts two at a time. A trailing description with no pattern part after it is
  // dropped, because i + 1 must still index a part.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    if (desc.isEmpty() && patterns.isEmpty()) break;  // the closing "||"
    // Several patterns separated by ';' become one space-separated list, which is the form Qt
    // reads inside the parentheses.
    QStringList globs = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& g : globs) {
      g = g.trimmed();
      if (g == QLatin1String("*.*")) g = QStringLiteral("*");
    }
    // Qt reads the patterns from the last parentheses of the description.
    const qsizetype paren = desc.lastIndexOf(QLatin1Char('('));
    // The old parenthesised patterns are cut off so they are not shown next to the new ones. A
    // description that starts with '(' (paren 0) is kept whole.
    if (paren > 0 && desc.endsWith(QLatin1Char(')'))) desc = desc.left(paren).trimmed();
    out << QStringLiteral("%1 (%2)").arg(desc, globs.join(QLatin1Char(' ')));
  }
  return out.join(QStringLiteral(";;"));
}

// Returns the path unchanged when it is empty, when no extension is given, or when the name
// already has a suffix. Otherwise ".sms" and "sms" both turn "tune" into "tune.sms".
QString WithDefaultExtension(const QString& path, const QString& defaultExtension) {
  if (path.isEmpty() || defaultExtension.isEmpty()) return path;
  if (!QFileInfo(path).suffix().isEmpty()) return path;
  QString ext = defaultExtension;
  if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
  return path + ext;
}

// Once Decline has been called, nothing is shown. Otherwise the box runs modally until OK is
// pressed.
void QtPrompts::Message(QWidget* parent, const UserMessage& message) {
  if (declining_) return;
  QMessageBox box(BoxIcon(message.icon), Text(message.caption), Text(message.text), QMessageBox::Ok, parent);
  box.exec();
}

// Any way of closing the box other than the Yes button counts as No.
bool QtPrompts::AskYesNo(QWidget* parent, const UserMessage& question) {
  if (declining_) return false;
  QMessageBox box(BoxIcon(question.icon), Text(question.caption), Text(question.text),
                  QMessageBox::Yes | QMessageBox::No, parent);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::OpenFile(QWidget* parent, const QString& filter,
                                           const QString& defaultExtension) {
  if (declining_) return std::nullopt;
  return RunFileDialog(parent, filter, defaultExtension, false);
}

std::optional<QString> QtPrompts::SaveFile(QWidget* parent, const QString& filter,
                                           const QString& defaultExtension) {
  if (declining_) return std::nullopt;
  return RunFileDialog(parent, filter, defaultExtension, true);
}

std::optional<QString> QtPrompts::RunFileDialog(QWidget* parent, const QString& filter,
                                                const QString& defaultExtension, bool save) {
  // Without a FileFolders, the folder is an empty string, which leaves the starting folder to
  // QFileDialog.
  const QString folder = folders_ ? folders_->FolderFor(filter) : QString();
  QFileDialog dialog(parent, QString(), folder, ConvertFileFilter(filter));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // QFileDialog takes the suffix without its dot, so a leading '.' is skipped.
  if (!defaultExtension.isEmpty()) dialog.setDefaultSuffix(defaultExtension.mid(defaultExtension.startsWith('.') ? 1 : 0));
  // Cancel, or an accepted dialog that returns no file, gives the empty optional and leaves the
  // remembered folder unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  QString chosen = dialog.selectedFiles().first();
  // Only a name for saving gets the extension added here. A file to open must already exist, so
  // its name stays as it was chosen.
  if (save) chosen = WithDefaultExtension(chosen, defaultExtension);
  // Only an accepted choice updates the folder remembered for this filter's kind of file.
  if (folders_) folders_->Remember(filter, chosen);
  return chosen;
}

// A declined prompt returns a default ValueEntry: not accepted, value 0 and empty text. Otherwise
// the result is whatever the popup holds when it closes.
ValueEntry QtPrompts::EnterValue(QWidget* parent) {
  if (declining_) return {};
  ValueEntryPopup popup(keyboard_, parent);
  popup.exec();
  return popup.entry();
}

}  // namespace sonimox
