#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class ShellServices;

// What the notes tree does with files on disk: its header's rescan, files dropped on it, the
// clipboard pasted into a folder and rows dragged onto a folder. The guard is the view that
// started it: once it is gone, the work stops at the next step.
QCoro::Task<void> refreshNotesDirectory(ShellServices& services);
// Copies dropped files and folders into a folder (the root for a blank id), then rescans; with
// nothing to import it says so.
QCoro::Task<void> importDroppedItems(ShellServices& services, QPointer<QObject> guard, QString folderId,
                                     QStringList items);
// Imports the clipboard's image into a folder; anything else is refused with a message.
QCoro::Task<void> pasteClipboardIntoFolder(ShellServices& services, QPointer<QObject> guard, QString folderId);
// Moves folders and notes ("folder:" and "note:" item ids) into a folder, then rescans, also
// after a failure, which it then rethrows.
QCoro::Task<void> moveItemsToFolder(ShellServices& services, QStringList itemIds, QString targetFolderId);
