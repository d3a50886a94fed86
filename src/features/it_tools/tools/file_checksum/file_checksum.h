#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

// The digests of one file: "SHA-256", "SHA-1" and "MD5", in this order, each in lower-case
// hexadecimal.
struct FileChecksumResult {
  QString path;
  qint64 size = 0;
  std::vector<std::pair<QString, QString>> digests;

  QString digest(const QString& algorithm) const;
  // The algorithm whose digest equals the expected text once it is trimmed, lower-cased and
  // freed of white space, ":" and "-"; none for an empty text or no match.
  std::optional<QString> matchingAlgorithm(const QString& expected) const;
};

class FileChecksum {
 public:
  static constexpr qint64 kChunkBytes = 65536;

  // Reads the file once in 64 KiB chunks into the three digests. Throws FileSystemError
  // ("找不到所选文件。" for an empty path or no regular file there, else the read's error); a
  // set stop flag ends it with an error.
  static FileChecksumResult calculateOnWorker(const QString& path, const std::atomic<bool>* stop = nullptr);
  // The same on the tools' worker pool.
  static QCoro::Task<FileChecksumResult> calculate(QString path);
};
