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

QMessageBox::Icon BoxIcon(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QString ConvertFileFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    if (desc.isEmpty() && patterns.isEmpty()) break;  // the closing "||"
    QStringList globs = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& g : globs) {
      g = g.trimmed();
      if (g == QLatin1String("*.*")) g = QStringLiteral("*");
    }
    // Qt reads the patterns from the last parentheses of the description.
    const qsizetype paren = desc.lastIndexOf(QLatin1Char('('));
    if (paren > 0 && desc.endsWith(QLatin1Char(')'))) desc = desc.left(paren).trimmed();
    out << QStringLiteral("%1 (%2)").arg(desc, globs.join(QLatin1Char(' ')));
  }
  return out.join(QStringLiteral(";;"));
}

QString WithDefaultExtension(const QString& path, const QString& defaultExtension) {
  if (path.isEmpty() || defaultExtension.isEmpty()) return path;
  if (!QFileInfo(path).suffix().isEmpty()) return path;
  QString ext = defaultExtension;
  if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
  return path + ext;
}

void QtPrompts::Message(QWidget* parent, const QString& text, const QString& caption, PromptIcon icon) {
  if (declining_) return;
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtPrompts::AskYesNo(QWidget* parent, const QString& text, const QString& caption, PromptIcon icon) {
  if (declining_) return false;
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, parent);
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
  const QString folder = folders_ ? folders_->FolderFor(filter) : QString();
  QFileDialog dialog(parent, QString(), folder, ConvertFileFilter(filter));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!defaultExtension.isEmpty()) dialog.setDefaultSuffix(defaultExtension.mid(defaultExtension.startsWith('.') ? 1 : 0));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  QString chosen = dialog.selectedFiles().first();
  if (save) chosen = WithDefaultExtension(chosen, defaultExtension);
  if (folders_) folders_->Remember(filter, chosen);
  return chosen;
}

ValueEntry QtPrompts::EnterValue(QWidget* parent) {
  if (declining_) return {};
  ValueEntryPopup popup(keyboard_, parent);
  popup.exec();
  return popup.entry();
}

}  // namespace sonimox
