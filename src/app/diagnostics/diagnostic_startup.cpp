/*
 * Picks a log folder from the environment, prepares its parent, configures DiagnosticLog there and
 * then hooks Qt's message handler and std::terminate, so that their failures become error records.
 * initDiagnostics drives the sequence and the other functions answer its questions about folder,
 * verbosity and versions. The hooks go in only once the log reports itself enabled. They pass
 * control on to the handlers they replaced, which are kept in two file-level pointers. Problems of
 * the start itself go to stderr, because the log cannot carry them yet.
 */
#include "app/diagnostics/diagnostic_startup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <cstdio>
#include <exception>
#include <mutex>

#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/ensure_folder.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"

namespace {
// Writes the bytes to stderr directly instead of through Qt's logging, so the text does not pass
// through a message handler; the flush pushes it out at once.
void reportUnavailable(const QString& message) {
  const QByteArray line = QStringLiteral("[diagnostics] %1\n").arg(message).toUtf8();
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
}

QString osVersion() {
  const QString pretty = QSysInfo::prettyProductName();
  return pretty.isEmpty() ? QSysInfo::kernelVersion() : pretty;
}

// The handlers found by installErrorHandlers. Null means there was none to pass on to, and each
// hook then does the printing or the ending itself.
QtMessageHandler previousMessageHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;

// Qt's critical and fatal reports are the toolkit's own errors; warnings stay on the console.
void toolkitMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previousMessageHandler != nullptr) {
    previousMessageHandler(type, context, message);
  } else {
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  }
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    // Qt leaves context.file null when the build carries no message context, so the position may
    // stay empty. Otherwise it reads like "main.cpp:42" and travels in the record's stack
    // argument.
    QString where;
    if (context.file != nullptr) {
      where = QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line);
    }
    DiagnosticLog::error(QStringLiteral("toolkit_error"), message, where.isEmpty() ? QString() : where);
  }
}

// An exception nothing caught: record it, give the writer a moment, then let the previous
// handler end the process as it would have.
[[noreturn]] void terminateHandler() {
  // Null when terminate was called without an exception in flight, for example by destroying a
  // joinable std::thread; the record then gets a fixed text.
  const std::exception_ptr current = std::current_exception();
  if (current) {
    DiagnosticLog::error(QStringLiteral("uncaught_platform_error"), current);
  } else {
    DiagnosticLog::error(QStringLiteral("uncaught_platform_error"), QStringLiteral("terminate called"));
  }
  // The record is only queued so far and would be lost if the process ended now. The wait is
  // capped at 500 ms, so a stuck disk cannot hold up the ending.
  DiagnosticLog::waitForWrites(500);
  if (previousTerminate != nullptr) {
    previousTerminate();
  }
  // Reached when there was no previous handler or when it returned; a terminate handler must not
  // return.
  std::abort();
}

void installErrorHandlers() {
  // Installing twice would store toolkitMessageHandler as its own predecessor, and each message
  // would then call it without end. The same holds for terminateHandler.
  static std::once_flag once;
  std::call_once(once, [] {
    previousMessageHandler = qInstallMessageHandler(toolkitMessageHandler);
    previousTerminate = std::set_terminate(terminateHandler);
  });
}
}  // namespace

std::optional<QString> desktopDiagnosticsPathFor(const QString& home) {
  // The path is built from the trimmed text too, so blanks around the variable's value do not end
  // up in a folder name.
  const QString trimmed = home.trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  return PathUtils::join(PathUtils::join(trimmed, QStringLiteral("Library/Application Support")),
                         QStringLiteral("Orvik/diagnostics"));
}

std::optional<QString> defaultDiagnosticsDirectory() {
  // What counts is whether USERPROFILE is set, not whether it holds text: when it is set but
  // blank, HOME is not tried and the application data folder comes next.
  const QString home = qEnvironmentVariableIsSet("USERPROFILE") ? qEnvironmentVariable("USERPROFILE")
                                                                 : qEnvironmentVariable("HOME");
  if (auto desktop = desktopDiagnosticsPathFor(home)) {
    return desktop;
  }
  const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (appData.trimmed().isEmpty()) {
    return std::nullopt;
  }
  return PathUtils::join(appData, QStringLiteral("diagnostics"));
}

bool diagnosticsVerboseEnabled(const QString& folder) {
  const QString value = qEnvironmentVariable("ORVIK_DIAGNOSTIC_VERBOSE").trimmed();
  // A variable that is not blank decides alone, in both directions: "0" turns verbose off even
  // when the marker file exists.
  if (!value.isEmpty()) {
    const QString lower = value.toLower();
    return lower == QStringLiteral("1") || lower == QStringLiteral("true") || lower == QStringLiteral("yes");
  }
  return QFileInfo::exists(PathUtils::join(folder, QStringLiteral("verbose")));
}

QString diagnosticsAppVersion() {
  const QString version = QCoreApplication::applicationVersion().trimmed();
  return version.isEmpty() ? QStringLiteral(VERDALIS_VERSION) : version;
}

QCoro::Task<void> initDiagnostics() {
  bool unavailable = false;
  try {
    const std::optional<QString> folder = defaultDiagnosticsDirectory();
    if (!folder) {
      reportUnavailable(QStringLiteral("无法确定诊断日志目录"));
      // The records held for the start have nowhere to go.
      auto ending = DiagnosticLog::close();
      co_await std::move(ending);
      co_return;
    }
    // The log lives in the program's own folder, which only this user may enter.
    auto closing = runOn(fileIoPool(), [parent = PathUtils::parentOf(*folder)] { ensurePrivateFolder(parent); });
    // The parent has to be in place before configure creates the log folder inside it.
    co_await std::move(closing);
    const bool verbose = diagnosticsVerboseEnabled(*folder);
    auto configuring = DiagnosticLog::configure(*folder, verbose);
    co_await std::move(configuring);
    // configure shows failure by leaving the log off, so the outcome has to be asked for. This
    // path needs no close, since a failed start has already dropped the held records.
    if (!DiagnosticLog::isEnabled()) {
      reportUnavailable(QStringLiteral("诊断日志目录不可写：") + *folder);
      co_return;
    }
    installErrorHandlers();
    const std::optional<QString> file = DiagnosticLog::currentFile();
    Json fields = Json::object();
    fields["platform"] = "Linux";
    fields["isWeb"] = false;
    fields["appVersion"] = diagnosticsAppVersion().toStdString();
    fields["osVersion"] = osVersion().toStdString();
    fields["logFile"] = file ? Json(file->toStdString()) : Json(nullptr);
    // Written through state rather than event, so the start is on record even when verbose is off.
    DiagnosticLog::state(QStringLiteral("app_start"), fields);
  } catch (const std::exception& e) {
    reportUnavailable(QStringLiteral("诊断日志初始化异常：") + QString::fromUtf8(e.what()));
    unavailable = true;
  } catch (...) {
    reportUnavailable(QStringLiteral("诊断日志初始化异常：unknown error"));
    unavailable = true;
  }
  // co_await is not allowed inside a catch handler, so the handlers only set the flag and the
  // close happens here. A log that did start keeps running even when a later step, such as
  // building the fields, threw.
  if (unavailable && !DiagnosticLog::isEnabled()) {
    auto ending = DiagnosticLog::close();
    co_await std::move(ending);
  }
}
