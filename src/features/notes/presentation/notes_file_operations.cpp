/*
 * Runs the notes tree's disk operations as coroutines on top of NotesActions: dropped items, a
 * clipboard image and moved rows all go through it, and work that changed something ends in a
 * rescan so the tree matches the disk. An import or paste that brought nothing in shows a message
 * instead. Each step is awaited before the next begins, so items are handled one after another,
 * and the guard is looked at again after an import because the view may have gone meanwhile.
 */
#include "features/notes/presentation/notes_file_operations.h"

#include <QFileInfo>

#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/notes/clipboard/note_clipboard_snapshot.h"
#include "features/notes/clipboard/note_html_text.h"
#include "features/notes/clipboard/note_image_source.h"
#include "features/notes/domain/notes_page_rules.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/notes_ui_state.h"

QCoro::Task<void> refreshNotesDirectory(ShellServices& services) {
  // Text still waiting in the editor is handed over first, so the rescan does not start ahead of
  // it.
  NotesUiState::of(services).flushNoteDraft();
  auto refreshing = NotesActions(services.controller()).refreshNotes();
  co_await std::move(refreshing);
}

QCoro::Task<void> importDroppedItems(ShellServices& services, QPointer<QObject> guard, QString folderId,
                                     QStringList items) {
  NotesActions notes = NotesActions(services.controller());
  const QString target = folderId.trimmed().isEmpty() ? kNotesRootId : folderId;
  int imported = 0;
  for (const QString& item : items) {
    const QString path = item.trimmed();
    if (path.isEmpty()) {
      continue;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
      auto importing = notes.importDirectoryIntoFolder(target, path);
      const std::optional<QString> copied = co_await std::move(importing);
      // A folder counts only when its import returns a path, a file as soon as its import ends
      // without throwing. With one file and one folder that returned nothing, imported is 1 and
      // the rescan runs.
      imported += copied ? 1 : 0;
    } else if (info.exists()) {
      auto importing = notes.importFileIntoFolder(target, path);
      co_await std::move(importing);
      ++imported;
    }
    if (!guard) {
      co_return;
    }
  }
  if (imported > 0) {
    auto refreshing = notes.refreshNotes();
    co_await std::move(refreshing);
  } else {
    services.showPlanMessage(QStringLiteral("当前拖拽内容里没有可导入的文件或目录。"));
  }
}

QCoro::Task<void> pasteClipboardIntoFolder(ShellServices& services, QPointer<QObject> guard, QString folderId) {
  NotesActions notes = NotesActions(services.controller());
  const std::optional<NotesEditorClipboardSnapshot> snapshot = notesEditorReadDesktopClipboardSnapshot();
  if (!snapshot) {
    services.showPlanMessage(QStringLiteral("剪贴板里没有可粘贴的文件。"));
    co_return;
  }
  bool pasted = false;
  const QString html = snapshot->html.value_or(QString()).trimmed();
  const std::optional<QString> source = html.isEmpty() ? std::nullopt : notesEditorExtractFirstHtmlImageSource(html);
  if (source) {
    // The guarded resolver keeps only bytes that decode as an image, so a pasted page cannot
    // make the folder copy an arbitrary local file.
    auto resolving = notesEditorResolveImageBytesFromSource(*source);
    const std::optional<QByteArray> bytes = co_await std::move(resolving);
    if (bytes && !bytes->isEmpty()) {
      auto importing = notes.importClipboardImageIntoFolder(folderId.isEmpty() ? kNotesRootId : folderId, *bytes);
      co_await std::move(importing);
      pasted = true;
    }
  }
  // An image already imported stays in the folder; only the rescan or the message is dropped with
  // the view.
  if (!guard) {
    co_return;
  }
  if (pasted) {
    auto refreshing = notes.refreshNotes();
    co_await std::move(refreshing);
  } else {
    // Plain text is never pasted as a file.
    services.showPlanMessage(QStringLiteral("当前剪贴板内容无法作为文件粘贴到目录。"));
  }
}

QCoro::Task<void> moveItemsToFolder(ShellServices& services, QStringList itemIds, QString targetFolderId) {
  NotesActions notes = NotesActions(services.controller());
  QStringList folderIds;
  QStringList noteIds;
  // The prefix is cut off by its length: "folder:a/b" loses 7 characters and gives "a/b", "note:c"
  // loses 5 and gives "c". Ids with neither prefix are ignored.
  for (const QString& item : itemIds) {
    if (item.startsWith(QStringLiteral("folder:"))) {
      folderIds << item.mid(7);
    } else if (item.startsWith(QStringLiteral("note:"))) {
      noteIds << item.mid(5);
    }
  }
  // C++ allows no co_await inside a catch block, so the exception is kept here until the rescan is
  // done. The first failure skips the remaining moves and wins over a later one from the rescan.
  std::exception_ptr failure;
  try {
    for (const QString& folderId : folderIds) {
      auto moving = notes.moveFolderOnDisk(folderId, targetFolderId);
      co_await std::move(moving);
    }
    if (!noteIds.isEmpty()) {
      auto moving = notes.moveNotesToFolder(noteIds, targetFolderId);
      co_await std::move(moving);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!folderIds.isEmpty() || !noteIds.isEmpty()) {
    // After a failed move too: the tree shows what is on disk now.
    try {
      auto refreshing = notes.refreshNotes();
      co_await std::move(refreshing);
    } catch (...) {
      failure = failure ? failure : std::current_exception();
    }
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}
