/*
 * Turns a set of tool tabs into one JSON document and back, and keeps that document on disk with
 * its large record texts split off into piece files. A save encodes the set, swaps each large text
 * for a list of piece names and then writes the document; a load puts the texts back first, so
 * decode() and encode() know nothing of pieces. Both directions find the texts through the same
 * walk over the tab kinds. No state is held in memory between calls: the folder on disk is what
 * they share, and a save depends on the order pieces, document, removals.
 */
#include "features/it_tools/infrastructure/it_tool_runtime_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <set>

#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "base/json_shape.h"
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

const QString kTabIdPrefix = QStringLiteral("it-tool-tab-");

// A key that must hold an object (or be missing or null).
const Json* objectAt(const Json& document, const char* key) {
  const Json* value = jsonField(document, key);
  if (!value || value->is_null()) return nullptr;
  if (!value->is_object()) throw ItToolTabStateReadError(std::string("\"") + key + "\" is not an object");
  return value;
}

const char kPartsKey[] = "parts";

// A piece's name is the SHA-256 of its bytes: the same text is the same file.
std::string partName(std::string_view bytes) {
  const QByteArray digest = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                     QCryptographicHash::Sha256);
  // toHex() gives 64 lowercase digits, exactly what isPartName() demands; changing one side alone
  // would make stored texts fail to load.
  return digest.toHex().toStdString() + ".part";
}

// A name from the document is joined to the folder path for reads and removals, so this shape,
// which has no slash, is checked before a name is used.
bool isPartName(const std::string& name) {
  static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{64}\\.part$"));
  return shape.match(QString::fromStdString(name)).hasMatch();
}

// The record texts of every tool's map, where a large text goes and a stored one comes back.
template <typename Visit>
void visitRecordFields(Json& document, Visit visit) {
  for (const ItToolTabKindEntry& kind : itToolTabKinds()) {
    // The contains() test comes first because [] on a mutable object would add a missing key as
    // null, and write() runs this walk on the document it is about to save.
    Json* records = document.is_object() && document.contains(kind.kind->mapKey) ? &document[kind.kind->mapKey] : nullptr;
    if (!records || !records->is_object()) continue;
    for (auto& [tabId, record] : records->items()) {
      if (!record.is_object()) continue;
      // Only the direct fields of a record are visited, so a text nested deeper stays inline. The
      // visitor gets a reference and may replace the value in place, but it must not add or remove
      // fields during the walk.
      for (auto& [key, value] : record.items()) visit(value);
    }
  }
}

// The piece names a stored field holds, or none when the value is no such field.
std::optional<std::vector<std::string>> partNamesOf(const Json& value) {
  // The list must be the object's single key: {"parts": [...]} is a stored text, while the same
  // list beside another key is ordinary record data and stays untouched.
  if (!value.is_object() || value.size() != 1 || !value.contains(kPartsKey) || !value[kPartsKey].is_array()) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (const Json& name : value[kPartsKey]) {
    // Once the shape matches, a bad entry is an error rather than "no such field", since treating
    // it as plain data would hand a record an object where its text belongs.
    if (!name.is_string() || !isPartName(name.get<std::string>())) {
      throw ItToolTabStateReadError("a stored text names a piece that is not one");
    }
    names.push_back(name.get<std::string>());
  }
  return names;
}

// The pieces the file on disk names now (none when it is missing or does not read).
std::set<std::string> partsNamedOnDisk(const QString& file) {
  std::set<std::string> names;
  const StorageFs::FileRead bytes = StorageFs::readRegularFile(file);
  if (bytes.status != StorageFs::FileRead::Status::read) return names;
  std::optional<Json> document = parseJson(bytes.bytes);
  if (!document) return names;
  try {
    visitRecordFields(*document, [&](Json& value) {
      if (const auto found = partNamesOf(value)) names.insert(found->begin(), found->end());
    });
  } catch (const std::exception&) {
    // Names gathered before the failure are dropped as well, so write() removes no piece on the
    // strength of a document it could not walk to the end.
    return {};
  }
  return names;
}

// Puts each stored field's text back in its place; a missing or altered piece fails the read.
void readPartsInto(Json& document, const QString& folder) {
  visitRecordFields(document, [&](Json& value) {
    const std::optional<std::vector<std::string>> names = partNamesOf(value);
    if (!names) return;
    std::string text;
    for (const std::string& name : *names) {
      const StorageFs::FileRead part = StorageFs::readRegularFile(folder + u'/' + QString::fromStdString(name));
      if (part.status != StorageFs::FileRead::Status::read) throw ItToolTabStateReadError("a stored text's piece does not read");
      const std::string_view bytes(part.bytes.constData(), static_cast<std::size_t>(part.bytes.size()));
      // Hashing the bytes again and comparing with the name catches a shortened or changed piece
      // without any separate checksum.
      if (partName(bytes) != name) throw ItToolTabStateReadError("a stored text's piece was altered");
      // The order of the names in the list is the order of the text; a piece does not record its
      // own position. An empty list gives an empty text.
      text.append(bytes);
    }
    value = std::move(text);
  });
}

}  // namespace

QString ItToolRuntimeFile::partsFolder(const QString& dataRoot) {
  return dataRoot + QStringLiteral("/settings/it_tool_runtime_parts");
}

QString ItToolRuntimeFile::filePath(const QString& dataRoot) {
  return dataRoot + QStringLiteral("/settings/it_tool_runtime.json");
}

// Each tab kind gets its key in the document, with an empty object when the set has no states for
// it. Texts are written inline here whatever their size; write() moves the large ones out
// afterwards.
Json ItToolRuntimeFile::encode(const ItToolTabSet& set) {
  Json json = Json::object();
  json["tabs"] = recordsToJson(set.tabs);
  Json active = Json::object();
  for (const auto& [toolId, tabId] : set.activeTabIds.entries()) active[toolId.toStdString()] = ::toJson(tabId);
  json["activeTabIds"] = std::move(active);
  for (const ItToolTabKindEntry& kind : itToolTabKinds()) {
    Json records = Json::object();
    if (const ItToolStateMap* states = set.statesOf(kind.toolId)) {
      for (const auto& [tabId, record] : states->entries()) {
        // A tab whose record is null is left out, so after a restore it has its entry under "tabs"
        // but no record.
        if (record) records[tabId.toStdString()] = record->toJson();
      }
    }
    json[kind.kind->mapKey] = std::move(records);
  }
  return json;
}

// Ids "it-tool-tab-3", "it-tool-tab-12" and "notes" give 13, and an empty list gives 1. Text that
// is no number is passed over, and negative numbers never exceed the starting 0.
int ItToolRuntimeFile::nextTabCounter(const std::vector<ItToolTabEntry>& tabs) {
  qint64 highest = 0;
  for (const ItToolTabEntry& tab : tabs) {
    QString rest = tab.id;
    const qsizetype at = rest.indexOf(kTabIdPrefix);
    if (at >= 0) rest.remove(at, kTabIdPrefix.size());
    bool ok = false;
    const qint64 number = rest.toLongLong(&ok);
    if (ok && number > highest) highest = number;
  }
  // The cap is applied before adding 1, so even a stored number beyond the int range yields the
  // largest int instead of overflowing.
  return static_cast<int>(std::min<qint64>(highest, std::numeric_limits<int>::max() - 1) + 1);
}

// The tabs are read first because the remembered tabs and the records are both checked against the
// tabs kept. The counter comes last and looks at kept tabs only.
ItToolRuntimeFile::Restored ItToolRuntimeFile::decode(const Json& document, const QSet<QString>& catalogueToolIds) {
  if (!document.is_object()) throw ItToolTabStateReadError("the runtime file is not an object");
  Restored restored;
  restored.set = ItToolTabSet::empty();
  ItToolTabSet& set = restored.set;

  if (const Json* tabs = jsonField(document, "tabs"); tabs && !tabs->is_null()) {
    if (!tabs->is_array()) throw ItToolTabStateReadError("\"tabs\" is not a list");
    for (const Json& tab : *tabs) {
      if (!tab.is_object()) continue;
      const ItToolTabStateJson fields(tab);
      ItToolTabEntry entry{fields.text("id"), fields.text("toolId"), fields.text("title")};
      // Dropping a tab of an unknown tool also drops its remembered selection and its record,
      // since keptTab() will not find it below.
      if (catalogueToolIds.contains(entry.toolId)) set.tabs.push_back(std::move(entry));
    }
  }
  auto keptTab = [&](const QString& tabId) -> const ItToolTabEntry* {
    for (const ItToolTabEntry& tab : set.tabs) {
      if (tab.id == tabId) return &tab;
    }
    return nullptr;
  };

  if (const Json* active = objectAt(document, "activeTabIds")) {
    for (const auto& [key, value] : active->items()) {
      const QString toolId = QString::fromStdString(key).trimmed();
      const QString tabId = jsonTextForm(value).trimmed();
      const ItToolTabEntry* tab = keptTab(tabId);
      // The tab must also belong to the tool that remembers it: if tool A names a tab of tool B,
      // the entry is skipped and A restores without a remembered tab.
      if (!toolId.isEmpty() && !tabId.isEmpty() && tab && tab->toolId == toolId) set.activeTabIds.set(toolId, tabId);
    }
  }

  for (auto& [toolId, states] : set.stateMaps) {
    const ItToolTabStateKind* kind = itToolTabKind(toolId);
    const Json* records = objectAt(document, kind->mapKey);
    if (!records) continue;
    for (const auto& [key, value] : records->items()) {
      const QString tabId = QString::fromStdString(key).trimmed();
      if (tabId.isEmpty() || !keptTab(tabId)) continue;
      if (!value.is_object()) {
        // The kind decides how strict the load is: a record that is no object is either passed
        // over alone or fails the whole restore.
        if (kind->skipsNonObjectRecords) continue;
        throw ItToolTabStateReadError(std::string("a record under \"") + kind->mapKey + "\" is not an object");
      }
      states.set(tabId, kind->fromJson(value));
    }
  }
  restored.tabCounter = nextTabCounter(set.tabs);
  return restored;
}

// The outcome starts as missing with an empty restore, so each early return only sets what
// differs. A file that cannot be read is reported and left in place; only one that was read but
// not understood is kept aside.
ItToolRuntimeFile::ReadOutcome ItToolRuntimeFile::read(const QString& dataRoot, const QSet<QString>& catalogueToolIds) {
  ReadOutcome outcome;
  const QString file = filePath(dataRoot);
  const StorageFs::FileRead bytes = StorageFs::readRegularFile(file);
  switch (bytes.status) {
    case StorageFs::FileRead::Status::missing:
      return outcome;
    case StorageFs::FileRead::Status::read:
      break;
    default:
      outcome.status = ReadOutcome::Status::unreadable;
      outcome.problem = bytes.problem(file);
      return outcome;
  }
  try {
    std::optional<Json> document = parseJson(bytes.bytes);
    if (!document) throw ItToolTabStateReadError("the runtime file is no JSON");
    readPartsInto(*document, partsFolder(dataRoot));
    outcome.restored = decode(*document, catalogueToolIds);
    // Set after decode() has returned, so an exception at any earlier step leaves the restored
    // part at its defaults.
    outcome.status = ReadOutcome::Status::restored;
  } catch (const std::exception& error) {
    outcome.status = ReadOutcome::Status::damaged;
    outcome.problem = file + QStringLiteral(": ") + QString::fromUtf8(error.what());
    outcome.keptAsidePath = StorageFs::keepAside(file);
  }
  return outcome;
}

void ItToolRuntimeFile::write(const QString& dataRoot, const ItToolTabSet& set) {
  ensureFolder(PathUtils::join(dataRoot, QStringLiteral("settings")));
  Json document = encode(set);
  const QString folder = partsFolder(dataRoot);
  std::set<std::string> named;
  visitRecordFields(document, [&](Json& value) {
    // The limit is in UTF-8 bytes and is exclusive: a text of exactly 65536 bytes stays in the
    // document.
    if (!value.is_string() || value.get_ref<const std::string&>().size() <= kLargeFieldBytes) return;
    const std::string& text = value.get_ref<const std::string&>();
    // A text this large fills at least one piece, so named is no longer empty after the first one
    // and the folder is ensured once per save, and not at all when no text is large.
    if (named.empty()) ensureFolder(folder);
    Json names = Json::array();
    // A 10 MiB text becomes pieces of 4, 4 and 2 MiB. A cut may fall inside a multi-byte
    // character, which does no harm because the pieces are joined again as bytes before use.
    for (std::size_t at = 0; at < text.size(); at += kPartBytes) {
      const std::string_view bytes = std::string_view(text).substr(at, kPartBytes);
      const std::string name = partName(bytes);
      const QString path = folder + u'/' + QString::fromStdString(name);
      // A piece is written through a temporary sibling, so one of its name holds its bytes.
      if (QFileInfo(path).size() != static_cast<qint64>(bytes.size()) || !QFileInfo(path).isFile()) {
        StorageFs::writeBytesFile(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
      }
      names.push_back(name);
      named.insert(name);
    }
    // Assigned last, because text refers to the string inside value and this replaces it.
    value = Json::object({{kPartsKey, std::move(names)}});
  });
  const QString file = filePath(dataRoot);
  // Read before the document is replaced; afterwards the old names would be gone and their pieces
  // could not be found for removal.
  const std::set<std::string> before = partsNamedOnDisk(file);
  // By now the pieces it names have been written, and the old ones are still there, so whichever
  // document is on disk can find its texts.
  StorageFs::writeTextFile(file, dumpJsonText(document));
  for (const std::string& name : before) {
    if (!named.contains(name)) QFile::remove(folder + u'/' + QString::fromStdString(name));
  }
}
