// The folder each kind of file was last opened from or saved into, kept in the settings, so that
// a file dialog opens where the user last was for that kind of file (songs, instruments, samples…).
#pragma once

#include <map>

#include <QString>

class QSettings;

namespace sonimox {

class FileFolders {
 public:
  // The kind of file a dialog's filter ("Desc (*.ext)|*.ext|…||") asks for: the extension of its
  // first pattern ("sms", "wav"…), empty when it has none.
  static QString KindOf(const QString& filter);

  // The folder to open a dialog with `filter` in; empty when none is known for its kind.
  QString FolderFor(const QString& filter) const;
  // A file was chosen in a dialog with `filter`: its folder becomes the one for that kind.
  void Remember(const QString& filter, const QString& chosenFile);

  // The "folders" group of the settings: one value per kind.
  void Load(QSettings& store);
  void Save(QSettings& store) const;

 private:
  std::map<QString, QString> folders_;
};

}  // namespace sonimox
