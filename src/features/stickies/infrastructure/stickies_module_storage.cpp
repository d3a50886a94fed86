#include "features/stickies/infrastructure/stickies_module_storage.h"

#include <QHash>
#include <string>

#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "base/json_shape.h"

namespace {

constexpr int kSchemaVersion = 1;
using K = JsonKind;

QString stickiesDirectory(const QString& dataRoot) {
  return PathUtils::join(dataRoot, QStringLiteral("stickies"));
}


bool noteHasWrongKind(const Json& note) {
  return jsonHasWrongKind(note, {{"id", K::Text}, {"title", K::Text}, {"text", K::Text},
                                 {"x", K::Number}, {"y", K::Number}, {"width", K::Number},
                                 {"height", K::Number}, {"zIndex", K::Number},
                                 {"checked", K::Bool}, {"createdAt", K::Text},
                                 {"updatedAt", K::Text}});
}

// At least as many bytes as the text takes in the file: UTF-8, with every escape at its longest.
qint64 encodedTextBound(const QString& text) {
  qint64 bytes = 2;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    bytes += u < 0x20 ? 6 : u == u'"' || u == u'\\' ? 2 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
  }
  return bytes;
}

// The text dumpJson gives a value nested `depth` levels deep: each line after the first
// indented two spaces a level (strings hold no raw line breaks, so every one is the dump's).
std::string nestedDump(const Json& value, int depth) {
  const std::string flat = dumpJson(value);
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  std::string out;
  out.reserve(flat.size() + flat.size() / 8);
  for (const char c : flat) {
    out.push_back(c);
    if (c == '\n') {
      out += indent;
    }
  }
  return out;
}

bool sameNote(const StickyNote& a, const StickyNote& b) {
  // Every field the file holds: a field added to the note must be compared here too.
  static_assert(sizeof(StickyNote) == 5 * sizeof(QString) + 4 * sizeof(double) + sizeof(qint64) + sizeof(qint64),
                "compare every field of StickyNote");
  return a.id == b.id && a.title == b.title && a.text == b.text && a.x == b.x && a.y == b.y && a.width == b.width &&
         a.height == b.height && a.zIndex == b.zIndex && a.checked == b.checked && a.createdAt == b.createdAt &&
         a.updatedAt == b.updatedAt;
}

// The file's text for each note as last encoded on this thread: a typed character changes one
// note, and only that one is encoded again.
struct EncodedNote {
  StickyNote note;
  std::string text;
};

std::string encodeFile(const std::vector<StickyNote>& notes, const StickyViewport& viewport) {
  thread_local QHash<QString, EncodedNote> cache;
  thread_local std::size_t lastSize = 0;
  QHash<QString, EncodedNote> next;
  next.reserve(static_cast<qsizetype>(notes.size()));
  std::string out;
  out.reserve(lastSize + 4096);
  out += "{\n  \"schemaVersion\": " + dumpJson(Json(kSchemaVersion)) +
         ",\n  \"viewport\": " + nestedDump(viewport.toJson(), 1) + ",\n  \"notes\": ";
  if (notes.empty()) {
    out += "[]";
  } else {
    out += "[";
    bool first = true;
    for (const StickyNote& note : notes) {
      // Each entry moves on to the next save's cache; a second note of the same id misses and is
      // encoded on its own.
      const auto known = cache.find(note.id);
      const bool same = known != cache.end() && sameNote(known->note, note);
      EncodedNote entry = same ? std::move(*known) : EncodedNote{note, nestedDump(note.toJson(), 2)};
      if (known != cache.end()) cache.erase(known);
      out += first ? "\n    " : ",\n    ";
      out += entry.text;
      first = false;
      next.emplace(note.id, std::move(entry));
    }
    out += "\n  ]";
  }
  out += "\n}";
  cache = std::move(next);
  lastSize = out.size();
  return out;
}

}  // namespace

bool StickiesModuleStorage::fitsFile(const SharedList<StickyNote>& notes, const StickyViewport& viewport) {
  // Keys, numbers and indentation of one note take far less than this; a board well below the
  // bound is judged without encoding it, one near it by its exact text.
  constexpr qint64 kNoteFrame = 1024;
  qint64 bound = kNoteFrame;
  for (const StickyNote& note : listItems(notes)) {
    bound += kNoteFrame + encodedTextBound(note.id) + encodedTextBound(note.title) + encodedTextBound(note.text) +
             encodedTextBound(note.createdAt) + encodedTextBound(note.updatedAt);
  }
  if (ModuleFileGuard::withinLoadLimit(bound)) {
    return true;
  }
  return ModuleFileGuard::withinLoadLimit(static_cast<qint64>(fileText(notes, viewport).size()));
}

std::string StickiesModuleStorage::fileText(const SharedList<StickyNote>& notes, const StickyViewport& viewport) {
  return encodeFile(listItems(notes), viewport);
}

QString StickiesModuleStorage::stateFile(const QString& dataRoot) {
  return PathUtils::join(stickiesDirectory(dataRoot), QStringLiteral("state.json"));
}

StickiesModuleStorage::ReadResult StickiesModuleStorage::read(const QString& dataRoot,
                                              const SharedList<StickyNote>& fallbackNotes,
                                              const StickyViewport& fallbackViewport) {
  ensureFolder(stickiesDirectory(dataRoot));
  const QString file = stateFile(dataRoot);
  ReadResult result{{fallbackNotes, fallbackViewport}, {}, {}};
  // Each load judges the file afresh: one that reads cleanly now may be written again.
  ModuleFileGuard::releaseHeld(file);
  if (!StorageFs::entryExists(file)) {
    return result;
  }
  StorageFs::JsonRead stored = StorageFs::readJsonKeepingDamaged(file);
  if (!stored.leftUnread.isEmpty()) {
    result.leftUnread.append(stored.leftUnread);
    ModuleFileGuard::holdUnwritten(file);
    return result;
  }
  if (!stored.keptAsidePath.isEmpty()) {
    result.keptAsidePaths.append(stored.keptAsidePath);
    result.snapshot.notes = makeSharedList(std::vector<StickyNote>{});
    ModuleFileGuard::holdUnwritten(file);
    return result;
  }
  const Json& json = stored.value;

  bool damaged = false;
  std::vector<StickyNote> notes;
  const Json* storedNotes = jsonField(json, "notes");
  if (storedNotes && storedNotes->is_array()) {
    for (const Json& item : *storedNotes) {
      if (!item.is_object()) {
        damaged = true;
        continue;
      }
      damaged = damaged || noteHasWrongKind(item);
      StickyNote note = StickyNote::fromJson(item);
      if (note.id.isEmpty()) {
        damaged = true;  // dropped from the list, so the next write would lose it
        continue;
      }
      notes.push_back(std::move(note));
    }
  } else {
    damaged = damaged || (storedNotes && !storedNotes->is_null());
  }
  result.snapshot.notes = makeSharedList(std::move(notes));

  const Json* viewport = jsonField(json, "viewport");
  if (viewport && viewport->is_object()) {
    damaged = damaged || jsonHasWrongKind(*viewport, {{"scale", K::Number},
                                                      {"offsetX", K::Number},
                                                      {"offsetY", K::Number}});
    result.snapshot.viewport = StickyViewport::fromJson(*viewport);
  }
  if (damaged) {
    // What could be read is shown; the file keeps every byte until the user decides.
    result.keptAsidePaths.append(StorageFs::keepAside(file));
    ModuleFileGuard::holdUnwritten(file);
  }
  return result;
}

Json StickiesModuleStorage::toFileJson(const SharedList<StickyNote>& notes, const StickyViewport& viewport) {
  Json json = Json::object();
  json["schemaVersion"] = kSchemaVersion;
  json["viewport"] = viewport.toJson();
  json["notes"] = recordsToJson(listItems(notes));
  return json;
}

bool StickiesModuleStorage::write(const QString& dataRoot, const SharedList<StickyNote>& notes,
                          const StickyViewport& viewport) {
  ensureFolder(stickiesDirectory(dataRoot));
  const std::string text = fileText(notes, viewport);
  return StorageFs::writeJsonIfChanged(stateFile(dataRoot), Json(), [&text](const Json&) { return text; });
}
