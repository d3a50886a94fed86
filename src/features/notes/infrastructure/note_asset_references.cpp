/*
 * Finds and rewrites the attachment paths held in note documents and in single deltas, both JSON.
 * In a document the walk visits each block's path keys, its delta and the deltas of its items; in
 * a delta it visits the image, video and custom embeds. ReferenceCollector gathers the paths under
 * one directory, while ReferenceRewriter walks the same places and offers each string to a map.
 * Some functions use the rewriter only to look, with a map that notes the reference and answers
 * none. Both compare paths with backslashes turned into slashes.
 */
#include "features/notes/infrastructure/note_asset_references.h"

#include <QDir>
#include <functional>

#include "base/json_value.h"

namespace notes_fs {
namespace {

QString slashed(const QString& text) { return QString(text).replace(u'\\', u'/'); }

// --- attachment references ---------------------------------------------------------------

const char* const kPathKeys[] = {"path", "posterPath", "coverPath"};

class ReferenceCollector {
 public:
  // The closing slash keeps a directory from matching a longer name that merely begins like it:
  // "A.note.assets/" does not match "A.note.assets2/x.png".
  explicit ReferenceCollector(const QString& directoryName) : prefix_(slashed(directoryName) + u'/') {}

  void collect(const Json* value) {
    // A null pointer and a value that is not a string both count as blank, so callers may pass on
    // the result of a field look-up unchecked.
    const QString text = value != nullptr && value->is_string() ? fromJsonString(*value).trimmed() : QString();
    if (text.isEmpty()) {
      return;
    }
    const QString normalized = slashed(text);
    if (!normalized.startsWith(prefix_)) {
      // The prefix is compared with case, this test without. For the directory "A.note.assets",
      // "A.note.assets/x.png" is collected as "x.png", while "B.note.assets/x.png" or
      // "a.note.assets/x.png" only sets the flag.
      if (normalized.contains(QLatin1String(".note.assets/"), Qt::CaseInsensitive)) {
        result.pointsElsewhere = true;
      }
      return;
    }
    const QString rest = normalized.mid(prefix_.size());
    // What is collected is relative to the directory. A bare directory, a second slash right after
    // the prefix or a "../" anywhere in the rest leaves the reference out, and the flag stays as
    // it was.
    if (!rest.isEmpty() && !rest.startsWith(u'/') && !rest.contains(QLatin1String("../"))) {
      result.paths.insert(rest);
    }
  }

  void collectPathKeys(const Json& object) {
    for (const char* key : kPathKeys) {
      collect(jsonField(object, key));
    }
  }

  void collectDelta(const Json* delta) {
    if (delta == nullptr || !delta->is_array()) {
      return;
    }
    for (const Json& op : *delta) {
      const Json* insert = jsonField(op, "insert");
      // Plain text is inserted as a string; only an object can carry an embed.
      if (insert == nullptr || !insert->is_object()) {
        continue;
      }
      collect(jsonField(*insert, "image"));
      collect(jsonField(*insert, "video"));
      const Json* custom = jsonField(*insert, "custom");
      if (custom != nullptr && custom->is_string() && !custom->get_ref<const std::string&>().empty()) {
        collectCustom(custom->get_ref<const std::string&>());
      }
    }
  }

  NoteAssetReferences result;

 private:
  // A custom embed is JSON written as text, and its first value may be JSON text again. In
  // {"video":"{\"path\":\"A.note.assets/v.mp4\"}"} the outer object has no path key, so the path
  // is found only by parsing the value of "video". A first value that is itself a plain path does
  // not parse and ends here, already collected from the outer keys if it stood under one.
  void collectCustom(const std::string& text) {
    const std::optional<Json> outer = parseJson(QByteArray::fromStdString(text));
    if (!outer || !outer->is_object() || outer->empty()) {
      return;
    }
    collectPathKeys(*outer);
    const Json& first = outer->begin().value();
    if (!first.is_string()) {
      return;
    }
    const std::optional<Json> payload = parseJson(QByteArray::fromStdString(first.get_ref<const std::string&>()));
    if (payload && payload->is_object()) {
      collectPathKeys(*payload);
    }
  }

  QString prefix_;
};

// Rewrites every path-like reference of a document or a delta through map (which answers
// none to keep one as it is); the prefix rename of a moved note is one such map.
class ReferenceRewriter {
 public:
  using Map = std::function<std::optional<QString>(const QString& normalized)>;
  explicit ReferenceRewriter(Map map) : map_(std::move(map)) {}

  void rewrite(Json& object, const char* key) {
    if (!object.is_object()) {
      return;
    }
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
      return;
    }
    // The map sees the path with forward slashes but not trimmed. When it answers none the stored
    // string stays exactly as written, backslashes included; any answer counts as a change, even
    // one equal to the old text.
    if (const std::optional<QString> mapped = map_(slashed(fromJsonString(*it)))) {
      *it = ::toJson(*mapped);
      changed = true;
    }
  }

  void rewritePathKeys(Json& object) {
    for (const char* key : kPathKeys) {
      rewrite(object, key);
    }
  }

  void rewriteOperations(Json& delta) {
    if (!delta.is_array()) {
      return;
    }
    for (Json& op : delta) {
      if (!op.is_object()) {
        continue;
      }
      const auto insert = op.find("insert");
      if (insert == op.end() || !insert->is_object()) {
        continue;
      }
      rewrite(*insert, "image");
      rewrite(*insert, "video");
      const auto custom = insert->find("custom");
      if (custom != insert->end() && custom->is_string()) {
        // The embed's text is replaced only when something inside it was rewritten, so an
        // untouched one keeps its exact spelling instead of being encoded anew.
        if (auto text = rewriteCustom(custom->get_ref<const std::string&>())) {
          *custom = *text;
        }
      }
    }
  }

  void rewriteDelta(Json& object) {
    const auto delta = object.find("delta");
    if (delta != object.end()) {
      rewriteOperations(*delta);
    }
  }

  // Needs a document that blockDocument accepted: at() throws when "blocks" is missing.
  void rewriteDocument(Json& document) {
    for (Json& block : document.at("blocks")) {
      if (!block.is_object()) {
        continue;
      }
      rewritePathKeys(block);
      rewriteDelta(block);
      const auto items = block.find("items");
      if (items != block.end() && items->is_array()) {
        for (Json& item : *items) {
          if (item.is_object()) {
            rewriteDelta(item);
          }
        }
      }
    }
  }

  bool changed = false;

 private:
  std::optional<std::string> rewriteCustom(const std::string& text) {
    std::optional<Json> outer = parseJson(QByteArray::fromStdString(text));
    if (!outer || !outer->is_object() || outer->empty()) {
      return std::nullopt;
    }
    // The shared flag is borrowed to learn whether this one embed changed: it is cleared before
    // each of the two passes, then joined with its earlier value. If an image before it was
    // rewritten and this embed holds no match, the flag ends true again while the embed itself
    // answers none.
    const bool before = changed;
    changed = false;
    rewritePathKeys(*outer);
    bool any = changed;
    Json& first = outer->begin().value();
    if (first.is_string()) {
      std::optional<Json> payload = parseJson(QByteArray::fromStdString(first.get_ref<const std::string&>()));
      if (payload && payload->is_object()) {
        changed = false;
        rewritePathKeys(*payload);
        if (changed) {
          // first refers into outer, so the payload must be put back here, before outer is encoded
          // for the result.
          first = payload->dump();
          any = true;
        }
      }
    }
    changed = before || any;
    return any ? std::optional<std::string>(outer->dump()) : std::nullopt;
  }

  Map map_;
};

// A reference into some note's attachment folder, relative to the note's own folder.
bool isRelativeAssetReference(const QString& normalized) {
  // The folder may stand anywhere in the path: "A.note.assets/x.png" and
  // "../sub/A.note.assets/x.png" pass, while "/n/A.note.assets/x.png" and anything with "://" do
  // not.
  return normalized.contains(QLatin1String(".note.assets/"), Qt::CaseInsensitive) && !normalized.startsWith(u'/') &&
         !normalized.contains(QLatin1String("://")) && !normalized.startsWith(QLatin1String("data:"));
}

// Answers a document only when it is an object with a "blocks" array, which lets the callers use
// at("blocks") without a further check.
std::optional<Json> blockDocument(const QString& text) {
  std::optional<Json> document = parseJson(text.toUtf8());
  if (!document || !document->is_object()) {
    return std::nullopt;
  }
  const auto blocks = document->find("blocks");
  if (blocks == document->end() || !blocks->is_array()) {
    return std::nullopt;
  }
  return document;
}

}  // namespace

// None means the text is no block document; a note without attachments gives a result with no
// paths instead. Callers have to keep the two apart.
std::optional<NoteAssetReferences> extractReferencedNoteAssets(const QString& text, const QString& directoryName) {
  const std::optional<Json> document = blockDocument(text);
  if (!document) {
    return std::nullopt;
  }
  ReferenceCollector collector(directoryName);
  for (const Json& block : document->at("blocks")) {
    if (!block.is_object()) {
      continue;
    }
    collector.collectPathKeys(block);
    collector.collectDelta(jsonField(block, "delta"));
    const Json* items = jsonField(block, "items");
    if (items != nullptr && items->is_array()) {
      for (const Json& item : *items) {
        if (item.is_object()) {
          collector.collectDelta(jsonField(item, "delta"));
        }
      }
    }
  }
  return collector.result;
}

// Takes the operations array itself, without a document around it; anything but an array gives an
// empty set.
QSet<QString> referencedNoteAssetsInDelta(const Json& delta, const QString& directoryName) {
  ReferenceCollector collector(directoryName);
  collector.collectDelta(&delta);
  return collector.result.paths;
}

std::optional<QString> rewriteNoteAssetReferences(const QString& text, const QString& oldDirectoryName,
                                                  const QString& newDirectoryName) {
  std::optional<Json> document = blockDocument(text);
  // None also stands for "nothing to write": equal names, or no reference under the old directory.
  if (!document || oldDirectoryName == newDirectoryName) {
    return std::nullopt;
  }
  const QString oldPrefix = slashed(oldDirectoryName) + u'/';
  const QString newPrefix = slashed(newDirectoryName) + u'/';
  ReferenceRewriter rewriter([&](const QString& normalized) -> std::optional<QString> {
    if (!normalized.startsWith(oldPrefix)) {
      return std::nullopt;
    }
    // From "Old" to "New", a stored "Old\img.png" arrives as "Old/img.png" and becomes
    // "New/img.png".
    return newPrefix + normalized.mid(oldPrefix.size());
  });
  rewriter.rewriteDocument(*document);
  if (!rewriter.changed) {
    return std::nullopt;
  }
  return QString::fromStdString(dumpJson(*document));
}

QSet<QString> noteAssetFilesReferencedBy(const QString& text, const QString& noteFolder) {
  QSet<QString> files;
  std::optional<Json> document = blockDocument(text);
  if (!document) {
    return files;
  }
  ReferenceRewriter visitor([&](const QString& normalized) -> std::optional<QString> {
    const QString trimmed = normalized.trimmed();
    if (isRelativeAssetReference(trimmed)) {
      // cleanPath resolves the dots, so different spellings of one file fall together in the set:
      // "../A.note.assets/x.png" seen from "/n/sub" is "/n/A.note.assets/x.png".
      files.insert(QDir::cleanPath(noteFolder + u'/' + trimmed));
    }
    return std::nullopt;
  });
  visitor.rewriteDocument(*document);
  return files;
}

QStringList relativeNoteAssetReferencesInDelta(const nlohmann::ordered_json& delta) {
  QStringList references;
  // The walk needs a delta it may write to, hence the copy, though this map never changes it. The
  // list keeps the order of first appearance, each reference once and with forward slashes.
  Json copy = delta;
  ReferenceRewriter visitor([&](const QString& normalized) -> std::optional<QString> {
    if (isRelativeAssetReference(normalized) && !references.contains(normalized)) {
      references.append(normalized);
    }
    return std::nullopt;
  });
  visitor.rewriteOperations(copy);
  return references;
}

// The keys must be spelled as relativeNoteAssetReferencesInDelta returns them, with forward
// slashes, since the look-up is exact. A reference without a key stays as it is, and none is
// answered when no key was met.
std::optional<nlohmann::ordered_json> replaceNoteAssetReferencesInDelta(const nlohmann::ordered_json& delta,
                                                                        const QHash<QString, QString>& replacements) {
  Json copy = delta;
  ReferenceRewriter rewriter([&](const QString& normalized) -> std::optional<QString> {
    const auto found = replacements.constFind(normalized);
    return found == replacements.constEnd() ? std::nullopt : std::optional<QString>(*found);
  });
  rewriter.rewriteOperations(copy);
  return rewriter.changed ? std::optional<Json>(std::move(copy)) : std::nullopt;
}

}  // namespace notes_fs
