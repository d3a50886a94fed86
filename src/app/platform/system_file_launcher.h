#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

inline const QString kSystemFileLauncherChannel = QStringLiteral("orvik.systemFileLauncher");

// Opens a file, folder or address with its default application; nothing happens when the
// host cannot (an optional service).
QCoro::Task<void> openSystemPath(QString path);
// The same, answering whether the host opened it (false for a blank path, a host error or no
// host service).
QCoro::Task<bool> openSystemPathChecked(QString path);
// Shows the path in the file manager; as optional as opening.
QCoro::Task<void> revealSystemPath(QString path);
// Puts the image file on the clipboard: through the host first, else copied here.
QCoro::Task<bool> copySystemImage(QString path);
