#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/notes/note_entry.h"
#include "model/notes/note_folder.h"

class QWidget;
class ShellServices;

// The prompts and confirmations of the notes tree; the quick-create tiles use the first two.
QCoro::Task<void> promptCreateNote(ShellServices& services, QWidget* context, QString folderId);
QCoro::Task<void> promptCreateFolder(ShellServices& services, QWidget* context, std::optional<QString> parentId);
QCoro::Task<void> promptRenameNote(ShellServices& services, QWidget* context, NoteEntry note);
QCoro::Task<void> promptRenameFolder(ShellServices& services, QWidget* context, NoteFolder folder);
QCoro::Task<void> confirmDeleteNote(ShellServices& services, QWidget* context, NoteEntry note);
QCoro::Task<void> confirmDeleteFolder(ShellServices& services, QWidget* context, NoteFolder folder);
// A "取消"/red confirm dialog of the notes: true only when confirmed.
QCoro::Task<bool> confirmNotesDeletion(QWidget* context, QString title, QString message, QString confirmText);

// Runs an action of the tree or the trash that nobody waits for; a failure is logged.
void runNotesTask(QCoro::Task<void>&& task);
