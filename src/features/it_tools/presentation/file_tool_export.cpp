/*
 * Carries out the file tools' steps that reach the disk or the host: picking a folder or file,
 * copying, saving and revealing a result image, and removing temporary outputs. UI handlers start
 * coroutines with startDetached, and disk work moves to the job runner's pool through runOn.
 * Saving an image keeps a fixed order: obtain the folder and its access, copy, end the access,
 * then toast the outcome. A widget needed after a suspension is held in a QPointer, because it can
 * be destroyed while a picker or a job is pending.
 */
#include "features/it_tools/presentation/file_tool_export.h"

#include <QMenu>
#include <QTimer>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/platform/system_file_launcher.h"
#include "app/shell/app_theme.h"
#include "app/shell/menu_position.h"
#include "app/shell/shell_services.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/domain/it_tool_job_runner.h"

QThreadPool* fileToolWorkerPool() { return ItToolJobRunner::pool(); }

void showFileToolToast(QWidget* context, ShellServices& services, const QString& message) {
  // A QPointer whose widget has been destroyed arrives here as null, so late results of a closed
  // card drop their message.
  if (context && context->isVisible()) services.showPlanMessage(message);
}

void logFileToolFailure(const QString& diagnosticName, const std::exception_ptr& error) {
  // An empty pointer is skipped, so callers may pass on what they hold without testing it.
  if (error) DiagnosticLog::error(diagnosticName, error);
}

QCoro::Task<std::optional<PickedFileSystemPath>> pickFileToolExportDirectory(QPointer<QWidget> card,
                                                                             ShellServices& services) {
  std::optional<PickedFileSystemPath> picked;
  try {
    auto picking = pickDirectorySelection(std::nullopt, QStringLiteral("选择导出位置"));
    picked = co_await std::move(picking);
  } catch (...) {
    logFileToolFailure(QStringLiteral("it_tools.file_export_pick"), std::current_exception());
    co_return std::nullopt;
  }
  // Tested after the await because the card may have gone while the picker was open. Cancelling
  // ends here too, without a toast.
  if (!picked || !card) co_return std::nullopt;
  if (!picked->bookmarkBase64) co_return picked;
  auto activating = activateMacOSExportDirectoryBookmark(picked->bookmarkBase64);
  std::optional<PickedFileSystemPath> access = co_await std::move(activating);
  if (!access) {
    showFileToolToast(card, services, QStringLiteral("无法获得所选目录的导出权限。"));
    co_return std::nullopt;
  }
  // The activation's answer is handed on in place of the picked value, so the export writes to the
  // path the access was given for.
  co_return access;
}

// Nothing is thrown from here, so a caller can await it after failed work as well and still reach
// its own toast.
QCoro::Task<void> endFileToolExportAccess() {
  try {
    co_await clearMacOSExportDirectoryAccess();
  } catch (...) {
    // Ending the access is best effort; the export's own outcome is what the user sees.
  }
}

namespace {

// The path is taken by value so that the coroutine keeps its own copy after the menu and its
// lambda are gone. An exception and a false answer end in the same failure toast.
QCoro::Task<void> copyResultImage(QPointer<QWidget> context, ShellServices& services, QString imagePath) {
  bool copied = false;
  try {
    copied = co_await copySystemImage(imagePath);
  } catch (...) {
    copied = false;
  }
  showFileToolToast(context, services, copied ? QStringLiteral("图片已复制。") : QStringLiteral("复制图片失败。"));
}

}  // namespace

QMenu* showImageFileContextMenu(QWidget* context, ShellServices& services, const QString& imagePath,
                                const QPoint& globalPosition) {
  if (!context) return nullptr;
  auto* menu = new QMenu(context);
  menu->setObjectName(QStringLiteral("imageFileContextMenu"));
  // The menu deletes itself on closing, so the returned pointer is good only while it is open.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QColor iconColor = QColor::fromRgba(AppColors::menuIcon);
  QAction* copy = menu->addAction(glyphIcon(QStringLiteral("content_copy"), iconColor, 16), QStringLiteral("复制图片"));
  QAction* saveAs = menu->addAction(glyphIcon(QStringLiteral("save_alt"), iconColor, 16), QStringLiteral("另存为..."));
  menu->addSeparator();
  QAction* reveal =
      menu->addAction(glyphIcon(QStringLiteral("folder_open"), iconColor, 16), QStringLiteral("在文件夹中显示"));
  // The tasks started below can outlive the menu, so the lambdas hold a guarded widget and a
  // copied path, nothing of the menu itself.
  QPointer<QWidget> guard(context);
  ShellServices* shell = &services;
  QObject::connect(copy, &QAction::triggered, menu,
                   [guard, shell, imagePath] { startDetached(copyResultImage(guard, *shell, imagePath)); });
  QObject::connect(saveAs, &QAction::triggered, menu,
                   [guard, shell, imagePath] { startDetached(savePdfImageAs(guard, *shell, imagePath)); });
  QObject::connect(reveal, &QAction::triggered, menu,
                   [shell, imagePath] { startDetached(shell->revealPathInSystem(imagePath)); });
  popupMenuAtPointer(menu, context, globalPosition);
  return menu;
}

QCoro::Task<void> savePdfImageAs(QPointer<QWidget> context, ShellServices& services, QString imagePath) {
  auto picking = pickFileToolExportDirectory(context, services);
  const std::optional<PickedFileSystemPath> folder = co_await std::move(picking);
  if (!folder) co_return;
  // Holds the failure answer in advance: an exception from the copy leaves it in place for the
  // toast, while a finished copy overwrites it with its own message.
  PdfImageExportResult result{.success = false, .message = QStringLiteral("无法写入所选导出文件夹。")};
  try {
    auto copying =
        runOn(fileToolWorkerPool(), [imagePath, path = folder->path] { return exportSingleImage(imagePath, path); });
    result = co_await std::move(copying);
  } catch (...) {
    logFileToolFailure(QStringLiteral("it_tools.file_save_copy"), std::current_exception());
  }
  // Reached after success and failure alike, since the exception was caught above.
  co_await endFileToolExportAccess();
  showFileToolToast(context, services, result.message);
}

void chooseFileToolFile(QWidget* card, const QString& prompt, std::function<void(const QString&)> select,
                        const QString& diagnosticName) {
  // The lambda captures nothing and takes its state as parameters, because those are copied into
  // the coroutine frame. Captures would live in the temporary closure, which is gone while the
  // chooser is still open.
  startDetached([](QPointer<QWidget> shown, QString text, std::function<void(const QString&)> onChosen,
                   QString name) -> QCoro::Task<void> {
    std::optional<PickedFileSystemPath> picked;
    try {
      picked = co_await pickFileSelection(text);
    } catch (...) {
      logFileToolFailure(name, std::current_exception());
    }
    // After an exception picked is still empty, so select is not called.
    if (picked && shown && shown->isVisible()) onChosen(picked->path);
  }(card, prompt, std::move(select), diagnosticName));
}

void scheduleFileToolTemporaryCleanup(QWidget* card, bool& scheduled, const FileToolTemporaryRoot& root,
                                      std::function<QString()> preserve) {
  if (scheduled) return;
  scheduled = true;
  // Only the address is kept, so the root must outlive both the timer and the pool job.
  const FileToolTemporaryRoot* tool = &root;
  // With the card as context the timer is dropped if the card is destroyed first. preserve() is
  // called when the timer fires, not now, so a folder that became current in between is the one
  // kept.
  QTimer::singleShot(0, card, [tool, preserve = std::move(preserve)] {
    startDetached([](const FileToolTemporaryRoot* cleaned, QString keep) -> QCoro::Task<void> {
      try {
        co_await runOn(fileToolWorkerPool(), [cleaned, keep] { cleaned->cleanupExpiredTemporaryOutputs(keep); });
      } catch (...) {
        logFileToolFailure(QStringLiteral("it_tools.file_tool_cleanup"), std::current_exception());
      }
    }(tool, preserve()));
  });
}

void startFileToolOutputDeletion(const FileToolTemporaryRoot& root, const QString& folder) {
  if (folder.trimmed().isEmpty()) return;
  const FileToolTemporaryRoot* tool = &root;
  startDetached(runOn(fileToolWorkerPool(), [tool, folder] { tool->deleteTemporaryOutput(folder); }));
}
