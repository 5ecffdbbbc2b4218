// Remembering the folders of the file dialogs.
#include "ui/file_folders.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace sonimox {

namespace {

constexpr char kGroup[] = "folders";

}  // namespace

QString FileFolders::KindOf(const QString& filter) {
  // The pattern half of the first pair: "*.sms" gives "sms"; "*.*" and "*" give nothing.
  const QStringList parts = filter.split(QLatin1Char('|'));
  if (parts.size() < 2) return {};
  static const QRegularExpression kExtension(QStringLiteral("^\\*\\.([A-Za-z0-9]+)$"));
  const QRegularExpressionMatch m = kExtension.match(parts[1].split(QLatin1Char(';')).first().trimmed());
  return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString FileFolders::FolderFor(const QString& filter) const {
  const auto it = folders_.find(KindOf(filter));
  if (it == folders_.end() || it->first.isEmpty()) return {};
  // A folder that has gone since is no place to start.
  return QFileInfo(it->second).isDir() ? it->second : QString();
}

void FileFolders::Remember(const QString& filter, const QString& chosenFile) {
  const QString kind = KindOf(filter);
  if (kind.isEmpty() || chosenFile.isEmpty()) return;
  folders_[kind] = QFileInfo(chosenFile).absolutePath();
}

void FileFolders::Load(QSettings& store) {
  store.beginGroup(QLatin1String(kGroup));
  for (const QString& kind : store.childKeys()) {
    const QString folder = store.value(kind).toString();
    if (!folder.isEmpty()) folders_[kind] = folder;
  }
  store.endGroup();
}

void FileFolders::Save(QSettings& store) const {
  store.beginGroup(QLatin1String(kGroup));
  for (const auto& [kind, folder] : folders_) store.setValue(kind, folder);
  store.endGroup();
  store.sync();
}

}  // namespace sonimox
