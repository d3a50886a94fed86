#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include <qcoro/qcorotask.h>

// A path chosen in the host's picker, with the folder's access bookmark (standard Base64)
// when the host made one. The path is trimmed and never empty; the bookmark is never empty.
struct PickedFileSystemPath {
  QString path;
  std::optional<QString> bookmarkBase64;

  bool operator==(const PickedFileSystemPath&) const = default;
};

inline const QString kDirectoryPickerChannel = QStringLiteral("orvik.directoryPicker");

// The pickers pass every failure to the caller; cancelling gives none.
QCoro::Task<std::optional<PickedFileSystemPath>> pickDirectorySelection(
    std::optional<QString> initialDirectory = std::nullopt, QString confirmButtonText = QStringLiteral("选择文件夹"));
QCoro::Task<std::optional<PickedFileSystemPath>> pickFileSelection(
    QString prompt, std::optional<QString> initialDirectory = std::nullopt);
QCoro::Task<std::optional<QString>> pickFilePath(std::optional<QString> initialDirectory);

// A folder given as text, made ready as a picked one is: the host checks that it is an
// existing folder this user may use and makes its bookmark. Throws with the host's reason.
QCoro::Task<PickedFileSystemPath> bookmarkTypedDirectory(QString path);

// Makes the bookmark's folder the host's one active data-root access. A host error gives none;
// a missing service reaches the caller. An answer with a bookmark carries a refreshed one.
QCoro::Task<std::optional<PickedFileSystemPath>> activateMacOSDirectoryBookmark(std::optional<QString> bookmarkBase64);
// The same for the separate export-folder access; every host failure gives none.
QCoro::Task<std::optional<PickedFileSystemPath>> activateMacOSExportDirectoryBookmark(
    std::optional<QString> bookmarkBase64);
QCoro::Task<void> clearMacOSExportDirectoryAccess();

// Reads a picker or activation answer: none, a bare path text, or {"path", "bookmarkBase64"}.
// Throws HostAnswerTypeError when a present "path" or "bookmarkBase64" is not a text.
std::optional<PickedFileSystemPath> pickedPathFromPlatformResult(const QVariant& answer);
