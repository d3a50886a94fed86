/*
 * Turns opening the log folder into a result with a message for the user, checking first that the
 * log is on and has a folder, and logging both failure and success.
 */
#include "app/diagnostics/diagnostic_exporter.h"

#include <QFileInfo>
#include <exception>

#include "app/diagnostics/diagnostic_log.h"

QCoro::Task<DiagnosticExportResult> DiagnosticExporter::exportTo(OpenFolder openFolder) {
  if (!DiagnosticLog::isEnabled()) {
    co_return DiagnosticExportResult{false, QStringLiteral("诊断日志未启用"), QString()};
  }
  const std::optional<QString> file = DiagnosticLog::currentFile();
  if (!file) {
    co_return DiagnosticExportResult{false, QStringLiteral("暂时没有日志目录"), QString()};
  }
  const QString folder = QFileInfo(*file).absolutePath();
  std::exception_ptr failure;
  try {
    // A missing launcher is thrown so that it takes the same path as a launcher that fails.
    if (!openFolder) {
      throw std::runtime_error("no file launcher available");
    }
    auto opening = openFolder(folder);
    co_await std::move(opening);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    DiagnosticLog::error(QStringLiteral("diagnostics.export"), failure);
    QString text = QStringLiteral("unknown error");
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      // An exception of another type keeps the text "unknown error".
      text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    co_return DiagnosticExportResult{
        false, QStringLiteral("导出失败：") + DiagnosticLog::cutErrorText(text, kMessageErrorLimit), QString()};
  }
  Json fields = Json::object();
  fields["ok"] = true;
  fields["directory"] = folder.toStdString();
  // Written as a state, which is recorded even when the log is not verbose.
  DiagnosticLog::state(QStringLiteral("diagnostics.export"), fields);
  co_return DiagnosticExportResult{true, QStringLiteral("已打开诊断日志目录"), folder};
}
