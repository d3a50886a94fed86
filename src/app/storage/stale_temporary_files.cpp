#include "app/storage/stale_temporary_files.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace stale_temporary_files {
namespace {

// Taken when the library is loaded, which is when the process starts. It reads the system's
// clock, not the program's: it is compared with modification times the kernel stamps.
const qint64 kProcessStart = QDateTime::currentMSecsSinceEpoch() * 1000;

constexpr int kMaxDepth = 32;
constexpr int kMaxEntries = 200000;

struct Walk {
  qint64 olderThan;
  int seen = 0;
  QStringList removed;
  // Our writes stamp their temporary files with 16 digits of microseconds.
  QRegularExpression pattern{QStringLiteral(R"(^.+\.([0-9]{16})\.tmp$)")};

  bool isStale(const QString& name, const struct stat& st) const {
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) {
      return false;
    }
    bool ok = false;
    const qint64 stamp = match.captured(1).toLongLong(&ok);
    const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
    return ok && stamp < olderThan && modified < olderThan;
  }

  void folder(const QByteArray& directory, int depth) {
    DIR* handle = ::opendir(directory.constData());
    if (handle == nullptr) {
      return;
    }
    // The entry's own type as the directory gives it: a root of years of data is swept without
    // a stat per file; only a temporary file's name, or a type the file system leaves unknown,
    // costs one.
    std::vector<std::pair<QByteArray, unsigned char>> entries;
    while (const dirent* entry = ::readdir(handle)) {
      const QByteArray name(entry->d_name);
      if (name == "." || name == "..") {
        continue;
      }
      if (++seen > kMaxEntries) {
        break;
      }
      entries.emplace_back(name, entry->d_type);
    }
    ::closedir(handle);
    for (const auto& [name, type] : entries) {
      const bool maybeTemporary = name.endsWith(".tmp");
      if (type != DT_UNKNOWN && type != DT_DIR && !(type == DT_REG && maybeTemporary)) {
        continue;
      }
      const QByteArray path = directory + '/' + name;
      struct stat st {};
      if (type == DT_DIR) {
        st.st_mode = S_IFDIR;
      } else if (::lstat(path.constData(), &st) != 0) {
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        if (depth < kMaxDepth) {
          folder(path, depth + 1);
        }
      } else if (S_ISREG(st.st_mode) && maybeTemporary && isStale(QFile::decodeName(name), st) &&
                 ::unlink(path.constData()) == 0) {
        removed.append(QFile::decodeName(path));
      }
    }
  }
};

}  // namespace

qint64 processStartMicros() { return kProcessStart; }

QStringList remove(const QString& root, qint64 olderThanMicros) {
  Walk walk{olderThanMicros};
  walk.folder(QFile::encodeName(root), 0);
  return walk.removed;
}

}  // namespace stale_temporary_files
