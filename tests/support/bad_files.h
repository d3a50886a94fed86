#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <vector>
#include <sys/stat.h>

#include "app/storage/storage_fs.h"
#include "support/test_support.h"

// The ways a module file can be bad, run against every module's file: its reader must load the
// rest of the workspace, tell of the file, and its writer must leave the file's bytes alone.
namespace bad_files {

enum class Kind { cutShort, badUtf8, wrongTypeAtTop, wrongTypeInEntry, fifo, folder, tooLarge };

struct Case {
  const char* name;
  Kind kind;
};

inline const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"cut short", Kind::cutShort},
      {"bad UTF-8", Kind::badUtf8},
      {"wrong type at the top", Kind::wrongTypeAtTop},
      {"wrong type inside an entry", Kind::wrongTypeInEntry},
      {"FIFO", Kind::fifo},
      {"folder", Kind::folder},
      {"over the size bound", Kind::tooLarge},
  };
  return all;
}

// One module's file: where it lives under the data root, a text its reader takes cleanly (with
// "@@" inside one text value, where the bad UTF-8 goes), and the two wrong-typed variants.
struct ModuleFile {
  const char* module;
  QString relative;
  QByteArray valid;
  QByteArray wrongTypeAtTop;
  QByteArray wrongTypeInEntry;
};

inline QByteArray withMarker(const QByteArray& text, const QByteArray& marker) {
  QByteArray out = text;
  return out.replace("@@", marker);
}

// Whether the kind leaves a regular file whose bytes a test can compare.
inline bool isRegular(Kind kind) { return kind != Kind::fifo && kind != Kind::folder && kind != Kind::tooLarge; }

// Puts the bad file of that kind at path, in place of whatever was there; gives the bytes
// written (empty for a FIFO, a folder, or the sparse file past the bound).
inline QByteArray make(const QString& path, Kind kind, const ModuleFile& sample) {
  QDir().mkpath(QFileInfo(path).path());
  if (QFileInfo(path).isDir()) {
    QDir(path).removeRecursively();
  } else {
    QFile::remove(path);
  }
  const QByteArray clean = withMarker(sample.valid, "");
  QByteArray bytes;
  switch (kind) {
    case Kind::cutShort:
      bytes = clean.left(clean.size() / 2);
      break;
    case Kind::badUtf8:
      bytes = withMarker(sample.valid, QByteArray("\xff\xfe", 2));
      break;
    case Kind::wrongTypeAtTop:
      bytes = sample.wrongTypeAtTop;
      break;
    case Kind::wrongTypeInEntry:
      bytes = sample.wrongTypeInEntry;
      break;
    case Kind::fifo:
      EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0) << path.toStdString();
      return {};
    case Kind::folder:
      EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
      return {};
    case Kind::tooLarge: {
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      EXPECT_TRUE(file.resize(StorageFs::kLoadSizeLimit + 1));  // sparse: no room on the disk
      return {};
    }
  }
  writeFileBytes(path, bytes);
  return bytes;
}

// What stands at path now: "fifo", "folder", "missing" or the file's bytes.
inline QByteArray whatIsAt(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return "missing";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISDIR(st.st_mode)) return "folder";
  return readFileBytes(path);
}

// The entries beside the file that are neither its own copies (".corrupt-", ".too-large-")
// nor in the list given.
inline QStringList strangersBeside(const QString& path, const QStringList& expected) {
  const QFileInfo info(path);
  QStringList out;
  for (const QString& name : folderEntries(info.path())) {
    if (name == info.fileName() || expected.contains(name)) continue;
    if (name.startsWith(info.fileName() + QStringLiteral(".corrupt-")) ||
        name.startsWith(info.fileName() + QStringLiteral(".too-large-")))
      continue;
    out.append(name);
  }
  return out;
}

}  // namespace bad_files
