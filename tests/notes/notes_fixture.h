#pragma once

#include <QDirIterator>
#include <QFileInfo>

#include "app/storage/storage_fs.h"
#include "features/notes/infrastructure/notes_module_storage.h"
#include "features/notes/infrastructure/note_asset_references.h"
#include "features/notes/infrastructure/notes_dates.h"
#include "features/notes/infrastructure/notes_files.h"
#include "features/notes/infrastructure/notes_paths.h"
#include "app/storage/storage_fs.h"
#include "app/storage/write_queue.h"
#include "support/test_support.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A temporary data root with a notes folder, and small helpers to lay out and inspect it.
class NotesRoot {
 public:
  NotesRoot() { QDir().mkpath(notes()); }
  QString path() const { return root_.path(); }
  QString notes() const { return root_.file(QStringLiteral("notes")); }
  QString file(const QString& relative) const { return root_.file(relative); }
  void write(const QString& relative, const QString& text) const { writeFileText(file(relative), text); }
  QString read(const QString& relative) const { return readFileText(file(relative)); }
  bool exists(const QString& relative) const { return QFileInfo::exists(file(relative)); }
  Json json(const QString& relative) const { return Json::parse(read(relative).toStdString()); }
  // Every entry below notes/, data-root-relative, sorted; folders end in "/".
  QStringList tree() const {
    QStringList out;
    QDirIterator it(notes(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      out.append(path.mid(path.indexOf(QStringLiteral("/notes/")) + 1) + (it.fileInfo().isDir() ? "/" : ""));
    }
    out.sort();
    return out;
  }
  // Waits until every queued write of this data root has run.
  void flush() const { await(WriteQueue::waitForWritesUnder(path())); }
  NotesSnapshot scan() const { return await(NotesModuleStorage::read(path())); }

 private:
  TempRoot root_;
};

// A native note document whose paragraph holds the given embeds' insert objects.
inline QString documentWithInserts(const std::vector<Json>& inserts) {
  Json delta = Json::array();
  for (const Json& insert : inserts) {
    delta.push_back(Json{{"insert", insert}});
    delta.push_back(Json{{"insert", "\n"}});
  }
  Json block = Json::object();
  block["id"] = "b1";
  block["type"] = "paragraph";
  block["delta"] = delta;
  Json document = Json::object();
  document["format"] = "blocks_v1";
  document["version"] = 1;
  document["blocks"] = Json::array({block});
  return QString::fromStdString(dumpJson(document));
}

inline Json imageAttachment(const QString& path) {
  Json payload = Json::object();
  payload["kind"] = "image";
  payload["path"] = path.toStdString();
  Json wrapper = Json::object();
  wrapper["image_attachment"] = payload.dump();
  return Json{{"custom", wrapper.dump()}};
}

// An entry as the scan would describe the file at id (kind from its name).
inline NoteEntry entryFor(const QString& id) {
  NoteEntry entry;
  entry.id = entry.relativePath = id;
  entry.fileName = StorageFs::entityName(id);
  entry.extension = StorageFs::extensionOf(entry.fileName);
  entry.title = entry.fileName.left(entry.fileName.size() - entry.extension.size());
  entry.kind = notes_fs::entryKindForFileName(entry.fileName);
  return entry;
}

inline const NoteEntry* findNote(const std::vector<NoteEntry>& list, const QString& id) {
  for (const NoteEntry& entry : list) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}
