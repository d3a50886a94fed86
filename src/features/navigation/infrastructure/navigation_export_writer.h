#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/navigation/domain/navigation_export.h"

class DesktopDirectoryAccess;

// What one export came to, in the user's words.
struct NavigationExportResult {
  bool success = false;
  QString message;
  QString filePath;  // empty on failure
};

// "导航-YYYYMMDD-HHMMSS.html" for that local time.
QString navigationExportFileName(const QDateTime& now);

// Writes the chosen spaces as one page into a folder the user picks, opens it, and hands the
// data root its folder access back afterwards. Never fails outward.
class NavigationExporter {
 public:
  static QCoro::Task<NavigationExportResult> exportSpaces(const DesktopDirectoryAccess& access,
                                                          std::vector<NavExportSpace> spaces, QString title);
  // The error's text, cut to 160 characters and "…".
  static QString describeError(const QString& error);

 private:
  static QCoro::Task<void> restoreDataRootAccess();
};
