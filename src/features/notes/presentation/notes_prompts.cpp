/*
 * Asks the user for names and confirmations about notes and folders and hands the answers to
 * NotesActions. Creating and renaming share one loop, askAndAct, which asks, runs the action and
 * asks again after a failure; deleting takes one confirmation and runs once. The functions return
 * tasks, and runNotesTask is the way to start one without awaiting it, with failures ending in the
 * log. Dialogs suspend these coroutines, so the context widget may be gone when they resume and is
 * held through a QPointer where it is used again. The two registrations at the end offer the
 * create prompts as quick-create tiles, aimed at the active folder.
 */
#include "features/notes/presentation/notes_prompts.h"

#include <QPointer>
#include <cerrno>
#include <functional>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/shell/ask_text.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/storage/storage_fs.h"
#include "features/notes/domain/explorer_tree_rows.h"
#include "features/notes/domain/notes_page_rules.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/notes_ui_state.h"

namespace {

// Returns the trimmed name, or nullopt when there is nothing to act on: "  Plan " comes back as
// "Plan". The strings are taken by value because a coroutine keeps its parameters across a
// suspension, while references could dangle.
QCoro::Task<std::optional<QString>> askNoteName(QWidget* context, QString title, QString label, QString prefill,
                                                QString confirmText, bool keepOpenWhenBlank) {
  AskTextOptions options{.objectName = QStringLiteral("notesPromptDialog"),
                         .title = title,
                         .label = label,
                         .initialText = prefill,
                         .confirmLabel = confirmText,
                         .validator = keepOpenWhenBlank ? AskTextValidator(refuseBlankText) : AskTextValidator(),
                         .fieldObjectName = QStringLiteral("notesPromptField"),
                         .minimumWidth = 380};
  auto showing = askText(context, std::move(options));
  std::optional<QString> value = co_await std::move(showing);
  // A cancelled dialog and a blank answer give the same result, so askAndAct ends without a
  // message for both.
  if (!value || value->trimmed().isEmpty()) {
    co_return std::nullopt;
  }
  co_return value->trimmed();
}

// Why a create or rename failed, after the failure's prefix.
QString failureReason(const std::exception_ptr& error) {
  // Rethrowing is how the type behind an exception_ptr is recovered, so the pointer must not be
  // null. A FileSystemError with another code, or any other exception, falls out of the handlers
  // to the general text at the end.
  try {
    std::rethrow_exception(error);
  } catch (const FileSystemError& e) {
    if (e.osCode() == ENAMETOOLONG) {
      return QStringLiteral("名称过长，请缩短后重试。");
    }
    if (e.osCode() == EEXIST) {
      return QStringLiteral("已有同名的笔记或目录。");
    }
  } catch (...) {
  }
  return QStringLiteral("应用当前无法完成操作，请稍后再试。");
}

// Asks for a name and acts on it; a failure is told in a toast and the prompt comes back
// with the name as typed, until it works or the user cancels.
QCoro::Task<void> askAndAct(ShellServices& services, QWidget* context, QString title, QString label, QString prefill,
                            QString confirmText, bool keepOpenWhenBlank, QString failurePrefix,
                            std::function<QCoro::Task<void>(QString)> act) {
  // The widget can be destroyed during either await below, so the guard is tested after each one.
  // services is a plain reference and has to outlive the whole prompt.
  QPointer<QWidget> guard(context);
  QString typed = prefill;
  while (guard) {
    auto asking = askNoteName(context, title, label, typed, confirmText, keepOpenWhenBlank);
    const std::optional<QString> value = co_await std::move(asking);
    if (!value || !guard) {
      co_return;
    }
    // Stays null when act succeeds, which is what ends the loop.
    std::exception_ptr error;
    try {
      auto acting = act(*value);
      co_await std::move(acting);
    } catch (...) {
      error = std::current_exception();
    }
    if (!error) {
      co_return;
    }
    // Logged before the guard is tested, so the failure is recorded even if the widget has gone
    // and no toast follows.
    DiagnosticLog::error(QStringLiteral("notes.pane"), error);
    if (!guard) {
      co_return;
    }
    services.showPlanMessage(failurePrefix + failureReason(error));
    // The next round is prefilled with the trimmed answer, not the first prefill: after "  Plan "
    // fails, the field shows "Plan".
    typed = *value;
  }
}

}  // namespace

// The task is passed as a parameter of the captureless lambda, which moves it into the coroutine
// frame. A capture would live in the temporary closure and be gone once this function returns.
void runNotesTask(QCoro::Task<void>&& task) {
  startDetached([](QCoro::Task<void> inner) -> QCoro::Task<void> {
    try {
      co_await std::move(inner);
    } catch (...) {
      // The pane stays usable; the log keeps what went wrong.
      DiagnosticLog::error(QStringLiteral("notes.pane"), std::current_exception());
    }
  }(std::move(task)));
}

QCoro::Task<bool> confirmNotesDeletion(QWidget* context, QString title, QString message, QString confirmText) {
  return showConfirmationDialog(context, {QStringLiteral("notesConfirmDialog"), std::move(title), std::move(message),
                                          std::move(confirmText), DialogChoiceLook::destructive});
}

// This is no coroutine: it returns askAndAct's task, so its own parameters end at the return. The
// lambda therefore holds copies and a controller pointer, and the controller must outlive the
// prompt.
QCoro::Task<void> promptCreateNote(ShellServices& services, QWidget* context, QString folderId) {
  WorkspaceController* controller = &services.controller();
  return askAndAct(
      services, context, QStringLiteral("新建笔记"), QStringLiteral("笔记标题"), QString(), QStringLiteral("创建"),
      false, QStringLiteral("创建笔记失败："),
      [controller, folderId](QString title) { return NotesActions(*controller).createNote(folderId, title); });
}

// A parentId of nullopt stands for the top level; the folder tile below turns kNotesRootId into
// it.
QCoro::Task<void> promptCreateFolder(ShellServices& services, QWidget* context, std::optional<QString> parentId) {
  WorkspaceController* controller = &services.controller();
  return askAndAct(
      services, context, QStringLiteral("新建目录"), QStringLiteral("目录名称"), QString(), QStringLiteral("创建"),
      false, QStringLiteral("创建目录失败："),
      [controller, parentId](QString name) { return NotesActions(*controller).createFolder(name, parentId); });
}

QCoro::Task<void> promptRenameNote(ShellServices& services, QWidget* context, NoteEntry note) {
  WorkspaceController* controller = &services.controller();
  // Copied because note is gone by the time the user answers.
  const QString noteId = note.id;
  return askAndAct(services, context, QStringLiteral("重命名笔记"), QStringLiteral("笔记标题"),
                   noteTitleLabel(note.title), QStringLiteral("保存"), false, QStringLiteral("重命名笔记失败："),
                   [controller, noteId](QString title) { return NotesActions(*controller).renameNote(noteId, title); });
}

QCoro::Task<void> promptRenameFolder(ShellServices& services, QWidget* context, NoteFolder folder) {
  WorkspaceController* controller = &services.controller();
  const QString folderId = folder.id;
  // The one prompt that passes true for keepOpenWhenBlank, so refuseBlankText checks the name
  // inside the dialog; the others treat a blank answer as a cancel.
  return askAndAct(
      services, context, QStringLiteral("重命名目录"), QStringLiteral("目录名称"), folder.name, QStringLiteral("保存"),
      true, QStringLiteral("重命名目录失败："),
      [controller, folderId](QString name) { return NotesActions(*controller).renameFolderOnDisk(folderId, name); });
}

// A failed delete is not caught here but reaches whoever awaits the task; under runNotesTask it is
// logged and no toast appears.
QCoro::Task<void> confirmDeleteNote(ShellServices& services, QWidget* context, NoteEntry note) {
  auto asking = confirmNotesDeletion(context, QStringLiteral("删除笔记"),
                                     QStringLiteral("删除“") + noteTitleLabel(note.title) + QStringLiteral("”？"),
                                     QStringLiteral("删除"));
  if (!co_await std::move(asking)) {
    co_return;
  }
  auto deleting = NotesActions(services.controller()).deleteNote(note.id);
  co_await std::move(deleting);
}

QCoro::Task<void> confirmDeleteFolder(ShellServices& services, QWidget* context, NoteFolder folder) {
  QPointer<QWidget> guard(context);
  auto asking = confirmNotesDeletion(
      context, QStringLiteral("删除目录"),
      QStringLiteral("删除“") + folder.name + QStringLiteral("”以及其下所有目录和笔记？"), QStringLiteral("删除"));
  if (!co_await std::move(asking)) {
    co_return;
  }
  // Runs after the user has agreed and before the folder is deleted, so a cancelled dialog leaves
  // the draft alone.
  NotesUiState::of(services).flushNoteDraft();
  // Empty means the delete succeeded; the handlers only fill in the text, and the toast waits
  // until the guard has been tested.
  QString failure;
  try {
    auto deleting = NotesActions(services.controller()).deleteFolderOnDisk(folder.id);
    // A FileSystemError must be caught before the catch-all, since it gets its own message about
    // files in use, whatever its error code.
    co_await std::move(deleting);
  } catch (const FileSystemError&) {
    DiagnosticLog::error(QStringLiteral("notes.deleteFolder"), std::current_exception());
    failure = QStringLiteral("删除目录失败：仍有文件被占用。请关闭正在使用该目录、笔记或附件的程序后重试。");
  } catch (...) {
    DiagnosticLog::error(QStringLiteral("notes.deleteFolder"), std::current_exception());
    failure = QStringLiteral("删除目录失败：应用当前无法完成删除，请稍后再试。");
  }
  if (!failure.isEmpty() && guard) {
    services.showPlanMessage(failure);
  }
}

namespace {

QString noteTileSubtitle(const WorkspaceState& state) {
  const QString folder = activeFolderOrRoot(state);
  return folder == kNotesRootId ? QStringLiteral("全部笔记") : folderPathLabel(state, folder);
}

QString folderTileSubtitle(const WorkspaceState& state) {
  const QString folder = activeFolderOrRoot(state);
  return folder == kNotesRootId ? QStringLiteral("根目录下") : folderPathLabel(state, folder);
}

// The active folder is read when the tile is triggered, not at registration, so the note goes
// where the user is then. kNotesRootId is passed on unchanged.
const QuickCreateRegistration noteTile(QuickCreateTile::note,
                                       {noteTileSubtitle,
                                        [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
                                          return promptCreateNote(services, page,
                                                                  activeFolderOrRoot(services.controller().state()));
                                        }});
const QuickCreateRegistration folderTile(QuickCreateTile::folder,
                                         {folderTileSubtitle,
                                          [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
                                            // Unlike the note tile, the root becomes nullopt here,
                                            // while any other folder is passed as the parent.
                                            const QString folder = activeFolderOrRoot(services.controller().state());
                                            return promptCreateFolder(
                                                services, page,
                                                folder == kNotesRootId ? std::nullopt : std::optional<QString>(folder));
                                          }});

}  // namespace
