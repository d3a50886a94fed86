/*
 * Builds one HTML page from the chosen spaces, writes it into a folder the user picks and opens
 * it. Control runs straight through exportSpaces: pick, activate the folder's bookmark, build,
 * write on the file pool, open. Failures and a cancelled pick come back as results with a message.
 * Once a folder has been picked, the data root's bookmark is activated again as the last step,
 * whether the export worked or not; the earlier exits skip that step.
 */
#include "features/navigation/infrastructure/navigation_export_writer.h"

#include "base/exception_text.h"
#include "app/platform/directory_access.h"
#include "app/platform/directory_picker.h"
#include "app/platform/system_file_launcher.h"
#include "app/state/workspace_store.h"
#include "app/storage/ensure_folder.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "base/clock.h"

namespace {

}  // namespace

QString navigationExportFileName(const QDateTime& now) {
  return QStringLiteral("导航-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".html");
}

// A text of 160 characters stays whole; one of 161 becomes its first 160 and "…".
QString NavigationExporter::describeError(const QString& error) {
  return error.size() > 160 ? error.left(160) + QStringLiteral("…") : error;
}

QCoro::Task<void> NavigationExporter::restoreDataRootAccess() {
  try {
    auto read = WorkspaceStore::configuredRootBookmarkBase64();
    const std::optional<QString> bookmark = co_await std::move(read);
    if (bookmark && !bookmark->trimmed().isEmpty()) {
      auto activate = activateMacOSDirectoryBookmark(bookmark);
      co_await std::move(activate);
    }
  } catch (const std::exception&) {
    // The data root keeps whatever access it has; nothing more can be done here.
  }
}

QCoro::Task<NavigationExportResult> NavigationExporter::exportSpaces(const DesktopDirectoryAccess& access,
                                                                     std::vector<NavExportSpace> spaces,
                                                                     QString title) {
  if (spaces.empty()) {
    co_return NavigationExportResult{false, QStringLiteral("没有可导出的空间"), QString()};
  }
  // An empty picked without a pickError means the user closed the picker, so the two are kept
  // apart for their own messages.
  std::optional<DirectoryAccessSelection> picked;
  std::exception_ptr pickError;
  try {
    auto pick = access.pickDataRoot();
    picked = co_await std::move(pick);
  } catch (...) {
    pickError = std::current_exception();
  }
  if (pickError) {
    co_return NavigationExportResult{false, QStringLiteral("无法选择导出目录：") + describeError(exceptionText(pickError, QStringLiteral("unknown error"))),
                                     QString()};
  }
  if (!picked) {
    co_return NavigationExportResult{false, QStringLiteral("已取消导出"), QString()};
  }
  NavigationExportResult result;
  // Kept for after the handler: the restore below has to be awaited on this path too, and C++
  // allows no co_await inside a catch block.
  std::exception_ptr failure;
  try {
    QString folder = picked->path;
    auto activate = activateMacOSDirectoryBookmark(picked->bookmarkBase64);
    const std::optional<PickedFileSystemPath> active = co_await std::move(activate);
    // The activated bookmark's path goes before the picked one; without a usable one the picked
    // path stands.
    if (active && !active->path.isEmpty()) folder = active->path;
    const QString file = PathUtils::join(folder, navigationExportFileName(currentLocalDateTime()));
    const QString html = buildNavigationExportHtml(spaces, title);
    // The lambda holds its own copies of the texts, so the pool thread shares nothing with this
    // coroutine's locals.
    auto write = runOn(fileIoPool(), [folder, file, html] {
      ensureFolder(folder);
      StorageFs::writeTextFile(file, html);
    });
    co_await std::move(write);
    auto open = openSystemPathChecked(file);
    const bool opened = co_await std::move(open);
    // The file is written by now, so a page that did not open still counts as success and the
    // message gives its path instead.
    result = opened ? NavigationExportResult{true, QStringLiteral("已导出并在浏览器中打开"), file}
                    : NavigationExportResult{true, QStringLiteral("已导出：") + file, file};
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    result = NavigationExportResult{false, QStringLiteral("导出失败：") + describeError(exceptionText(failure, QStringLiteral("unknown error"))), QString()};
  }
  auto restore = restoreDataRootAccess();
  co_await std::move(restore);
  co_return result;
}
