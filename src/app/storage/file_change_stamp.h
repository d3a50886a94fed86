#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What tells whether a file was rewritten or replaced since it was stamped: its device and
// inode, size and modification time. Renaming a file keeps its stamp; a write or a replacement
// by anyone changes it.
struct FileChangeStamp {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = -1;
  qint64 modifiedNs = 0;
  bool operator==(const FileChangeStamp&) const = default;
};

// The stamp of a regular file (links followed), or nothing.
std::optional<FileChangeStamp> fileChangeStampOf(const QString& file);
// The stamp of an open file descriptor's file, or nothing.
std::optional<FileChangeStamp> fileChangeStampOfDescriptor(int fd);
// As StorageFs::writeBytesFile, returning the stamp of the bytes written, taken before the
// rename, so a change anyone makes after it shows.
FileChangeStamp writeBytesFileStamped(const QString& file, const QByteArray& bytes, int fileMode);
