#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

struct DiagnosticExportResult {
  bool ok = false;
  QString message;  // shown to the user
  QString path;     // the folder that was opened, or empty
};

// Opens the log folder in the system's file manager for the user; copies nothing.
class DiagnosticExporter {
 public:
  // Opens a folder through the platform's file launcher; fails with an exception.
  using OpenFolder = std::function<QCoro::Task<void>(const QString& folder)>;

  // Never fails: every outcome is an answer with the message to show.
  static QCoro::Task<DiagnosticExportResult> exportTo(OpenFolder openFolder);

  static constexpr int kMessageErrorLimit = 240;
};
