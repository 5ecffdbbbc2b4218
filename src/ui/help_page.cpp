// Finding and opening the help page.
#include "ui/help_page.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace sonimox {

// Tries three places in order: the installed location beside the executable, then helpfile/ under
// the working directory, then the build-time path if one was compiled in. The first candidate that
// is an existing regular file wins and is returned as a canonical path.
QString HelpPagePath() {
  const QString appDir = QCoreApplication::applicationDirPath();
  const QStringList candidates = {
      appDir + QStringLiteral("/../share/sonimox/help/index.html"),
      QDir::currentPath() + QStringLiteral("/helpfile/index.html"),
#ifdef SONIMOX_BUILD_HELP
      QStringLiteral(SONIMOX_BUILD_HELP),
#endif
  };
  for (const QString& c : candidates)
    if (QFileInfo(c).isFile()) return QFileInfo(c).canonicalFilePath();
  return {};
}

void OpenHelpPage() {
  const QString path = HelpPagePath();
  // Does nothing when no page was found.
  if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace sonimox
