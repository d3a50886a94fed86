#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/platform/directory_picker.h"
#include "app/storage/io_queues.h"

class QMenu;
class ShellServices;

// The file tools' export steps, shared by every tool card.

// Asks for the export folder ("选择导出位置") and, for a folder with a bookmark, for the
// host's export access to it. None when cancelled, when the card went away, or when access
// was refused (then the toast "无法获得所选目录的导出权限。").
QCoro::Task<std::optional<PickedFileSystemPath>> pickFileToolExportDirectory(QPointer<QWidget> card,
                                                                             ShellServices& services);

// Ends the export access, ignoring every failure.
QCoro::Task<void> endFileToolExportAccess();

// The pool the file tools' background work runs on.
QThreadPool* fileToolWorkerPool();

// One export: the folder is asked for, the flag set (setExporting(true)), work runs off the UI
// thread with the chosen folder, the export access is ended whatever happened, and then,
// while the card lives, finished(value) applies the outcome and answers the toast; the flag
// is cleared in every case. A work failure of any kind clears the flag too and shows
// failureToast; it is logged under the diagnostic name.
template <typename R>
QCoro::Task<void> runFileToolExport(QPointer<QWidget> card, ShellServices& services, QString diagnosticName,
                                    std::function<void(bool)> setExporting, std::function<R(const QString&)> work,
                                    std::function<QString(R)> finished, QString failureToast);

// The context menu of a result image ("复制图片", "另存为...", "在文件夹中显示") at the pointer.
// The menu goes away by itself when closed; it is answered for tests.
QMenu* showImageFileContextMenu(QWidget* context, ShellServices& services, const QString& imagePath,
                                const QPoint& globalPosition);
// Saves a copy of one result image into a folder the user picks; the outcome is a toast.
QCoro::Task<void> savePdfImageAs(QPointer<QWidget> context, ShellServices& services, QString imagePath);
// The tool's choose action: asks the host's file chooser with the prompt and, when a file was
// chosen and the card is still shown, hands its path to select.
void chooseFileToolFile(QWidget* card, const QString& prompt, std::function<void(const QString&)> select,
                        const QString& diagnosticName);
// The expiry cleanup of a tool's temporary root, scheduled once per card (the flag) after the
// next frame, keeping the folder preserve() names then.
class FileToolTemporaryRoot;
void scheduleFileToolTemporaryCleanup(QWidget* card, bool& scheduled, const FileToolTemporaryRoot& root,
                                      std::function<QString()> preserve);
// Deletes one run folder of the root in the background (nothing outside the root).
void startFileToolOutputDeletion(const FileToolTemporaryRoot& root, const QString& folder);
// Shows the toast while the widget is shown.
void showFileToolToast(QWidget* context, ShellServices& services, const QString& message);
// Logs a failed file-tool step under its diagnostic name.
void logFileToolFailure(const QString& diagnosticName, const std::exception_ptr& error);

template <typename R>
QCoro::Task<void> runFileToolExport(QPointer<QWidget> card, ShellServices& services, QString diagnosticName,
                                    std::function<void(bool)> setExporting, std::function<R(const QString&)> work,
                                    std::function<QString(R)> finished, QString failureToast) {
  auto picking = pickFileToolExportDirectory(card, services);
  const std::optional<PickedFileSystemPath> folder = co_await std::move(picking);
  if (!folder || !card) co_return;
  setExporting(true);
  std::optional<R> value;
  std::exception_ptr failure;
  try {
    auto running = runOn(fileToolWorkerPool(), [work, path = folder->path] { return work(path); });
    value.emplace(co_await std::move(running));
  } catch (...) {
    failure = std::current_exception();
  }
  co_await endFileToolExportAccess();
  if (!card) co_return;
  QString toast = failureToast;
  if (value) {
    toast = finished(std::move(*value));
  } else {
    logFileToolFailure(diagnosticName, failure);
  }
  setExporting(false);
  showFileToolToast(card, services, toast);
}
