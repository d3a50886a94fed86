// "navigation/meta.json": its reader, its writer, the two order views and the maintenance of
// the map in memory.
#include <QDir>

#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"
#include "features/navigation/infrastructure/navigation_storage_internal.h"

using namespace navigation_detail;

namespace {

const char* const kMapKeys[] = {"spaces", "categories", "items"};

// The members an entry of each map may hold, with their kind: a text, or a list of texts.
struct EntryMember {
  const char* key;
  bool list;
};
// Compares the text of the name, and any name other than "spaces" or "categories" gets the members
// of an item.
const std::vector<EntryMember>& entryMembers(const char* map) {
  static const std::vector<EntryMember> spaces = {{"name", false}, {"description", false}, {"categoryIds", true}};
  static const std::vector<EntryMember> categories = {{"description", false}, {"itemOrder", true}};
  static const std::vector<EntryMember> items = {{"lastVisit", false}, {"tags", true}, {"emoji", false}};
  const std::string name(map);
  return name == "spaces" ? spaces : name == "categories" ? categories : items;
}

// A map of entries read leniently: an object's keys with "/" for "\", its values objects
// (null reads as an empty entry); anything but an object is an empty map. A value of the wrong
// kind costs only itself (an entry, a member, a list element) and is named in problems.
Json normalizedEntryMap(const Json& value, const char* key, QStringList& problems) {
  Json map = Json::object();
  if (value.is_null()) {
    return map;
  }
  // A map of the wrong kind costs the whole map but not the read: the caller gets an empty one and
  // a named problem.
  if (!value.is_object()) {
    problems.append(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
    return map;
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    const Json& stored = it.value();
    const QString id = QString::fromStdString(it.key());
    if (!stored.is_object() && !stored.is_null()) {
      problems.append(QStringLiteral("the entry \"%1\" of \"%2\" is not an object").arg(id, QLatin1String(key)));
      continue;
    }
    // Works on a copy. Members outside the table pass through unchecked and stay in memory, though
    // metadataForWrite does not carry them into the file.
    Json entry = stored.is_object() ? stored : Json::object();
    for (const EntryMember& member : entryMembers(key)) {
      const auto found = entry.find(member.key);
      // A null member stays where it is; the text and list readers below take null as absent.
      if (found == entry.end() || found->is_null()) continue;
      const auto wrong = [&] {
        problems.append(QStringLiteral("\"%1\" of \"%2\" is not %3")
                            .arg(QLatin1String(member.key), id, member.list ? QStringLiteral("a list of texts")
                                                                            : QStringLiteral("a text")));
      };
      if (!member.list) {
        if (!found->is_string()) {
          wrong();
          // Erasing ends the iterator's validity, so nothing may touch found between here and the
          // next member.
          entry.erase(found);
        }
        continue;
      }
      if (!found->is_array()) {
        wrong();
        entry.erase(found);
        continue;
      }
      Json texts = Json::array();
      for (const Json& element : *found) {
        if (element.is_string()) texts.push_back(element);
      }
      // A shorter list means elements were dropped: ["a", 3, "b"] becomes ["a", "b"] and adds one
      // problem, however many elements went.
      if (texts.size() != found->size()) wrong();
      *found = std::move(texts);
    }
    // Keys that differ only in their slashes meet here: "a\b" and "a/b" both become "a/b", and the
    // one visited later replaces the other.
    map[slashed(id).toStdString()] = std::move(entry);
  }
  return map;
}

// Reads an order list, more forgiving than the lists inside entries: an element that is not a text
// is turned into one, so 7 becomes "7", and no problem is noted. Null and blank elements are
// dropped. Duplicates stay; the two order views take them out.
Json normalizedOrderList(const Json& value, const char* key, QStringList& problems) {
  Json list = Json::array();
  if (value.is_null()) {
    return list;
  }
  if (!value.is_array()) {
    problems.append(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
    return list;
  }
  for (const Json& element : value) {
    const QString text = slashed(elementText(element));
    if (!text.trimmed().isEmpty()) {
      list.push_back(toJson(text));
    }
  }
  return list;
}

// An entry's text for the writer: a text or null, anything else fails the write.
QString writerText(const Json& entry, const char* key) {
  const Json* value = jsonField(entry, key);
  if (value == nullptr || value->is_null()) {
    return QString();
  }
  if (!value->is_string()) {
    throw NavigationMetadataError(std::string("meta.json: \"") + key + "\" is not a text");
  }
  return fromJsonString(*value);
}

// The strict counterpart of entryTextList: a number in the list throws here, while that one turns
// it into text. An absent or null member is an empty list. The texts are passed on as they are,
// with no change of slashes.
QStringList writerTextList(const Json& entry, const char* key) {
  const Json* value = jsonField(entry, key);
  if (value == nullptr || value->is_null()) {
    return {};
  }
  if (!value->is_array()) {
    throw NavigationMetadataError(std::string("meta.json: \"") + key + "\" is not a list");
  }
  QStringList list;
  for (const Json& element : *value) {
    if (!element.is_string()) {
      throw NavigationMetadataError(std::string("meta.json: \"") + key + "\" holds a value that is not a text");
    }
    list.append(fromJsonString(element));
  }
  return list;
}

// Returns a copy, so changes to it reach the metadata only through storeEntry. An entry that is
// absent gives an empty object.
Json entryCopy(const Json& metadata, const char* map, const QString& id) {
  return entryOf(metadata, map, id);
}

// Replaces the whole entry, so the caller must hand over every member it wants to keep, normally
// by starting from entryCopy.
void storeEntry(Json& metadata, const char* map, const QString& id, Json entry) {
  metadata[map][id.toStdString()] = std::move(entry);
}

// An id that is not there changes nothing. The map itself must already be an object, as
// emptyMetadata provides: erasing by key throws on a null value.
void eraseEntry(Json& metadata, const char* map, const QString& id) { metadata[map].erase(id.toStdString()); }

// Adds the id at the end of an order list and returns whether it was added. A value that is not a
// list is replaced by a new list, and existing elements are rewritten as texts. Ids are compared
// exactly, with no change of slashes, so the caller passes them with "/".
bool appendUnlessPresent(Json& metadata, const char* key, const QString& id) {
  Json& list = metadata[key];
  if (!list.is_array()) list = Json::array();
  Json texts = Json::array();
  bool present = false;
  for (const Json& element : list) {
    const QString text = elementText(element);
    present = present || text == id;
    texts.push_back(toJson(text));
  }
  if (!present) texts.push_back(toJson(id));
  list = std::move(texts);
  return !present;
}

// A space's entry as the maintenance operations start it.
Json spaceEntryOrStart(const Json& metadata, const QString& spaceId) {
  Json entry = entryCopy(metadata, "spaces", spaceId);
  // Only an entry without any member gets a starting name and description. The name matters
  // because metadataForWrite leaves out a space whose name is blank.
  if (entry.empty()) {
    const bool isDefault = spaceId == NavSpace::defaultId();
    entry["name"] = toJson(isDefault ? QStringLiteral("默认") : QStringLiteral("空间"));
    entry["description"] = toJson(isDefault ? QStringLiteral("默认导航空间") : QString());
  }
  return entry;
}

// The reading used by the maintenance operations: it never complains about a wrong kind. Anything
// but a list counts as empty, and elements go through elementText, so a null element becomes an
// empty text.
QStringList listTexts(const Json& entry, const char* key) {
  const Json* value = jsonField(entry, key);
  QStringList list;
  if (value == nullptr || !value->is_array()) return list;
  for (const Json& element : *value) list.append(elementText(element));
  return list;
}

}  // namespace

namespace navigation_detail {

// Ids are compared as plain texts, so both spellings of a path have to be brought to the "/" form
// first. The parameter is a copy and the caller's text stays as it was.
QString slashed(QString text) { return text.replace(u'\\', u'/'); }

// Gives every kind of value a text: a text itself, null as an empty one, anything else as its
// JSON, so true becomes "true" and [1] becomes "[1]".
QString elementText(const Json& element) {
  if (element.is_string()) return fromJsonString(element);
  if (element.is_null()) return QString();
  return QString::fromStdString(element.dump());
}

// Absent and null both read as a null QString; any other kind than a text throws
// NavigationMetadataError with the member's name.
QString entryText(const Json& entry, const char* key) {
  const Json* value = jsonField(entry, key);
  if (value == nullptr || value->is_null()) return QString();
  if (!value->is_string()) {
    throw NavigationMetadataError(std::string("meta.json: \"") + key + "\" is not a text");
  }
  return fromJsonString(*value);
}

// Throws only when the member is not a list. Its elements are converted rather than refused, and
// their slashes are made uniform so they can be compared with ids.
QStringList entryTextList(const Json& entry, const char* key) {
  const Json* value = jsonField(entry, key);
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_array()) {
    throw NavigationMetadataError(std::string("meta.json: \"") + key + "\" is not a list");
  }
  QStringList list;
  for (const Json& element : *value) list.append(slashed(elementText(element)));
  return list;
}

// Returns a reference in both cases. The shared empty object lives as long as the program;
// otherwise the reference points into metadata and holds only while that map stays in place.
const Json& mapOrEmpty(const Json& metadata, const char* map) {
  static const Json empty = Json::object();
  const Json* entries = jsonField(metadata, map);
  return entries != nullptr && entries->is_object() ? *entries : empty;
}

// A missing map, a missing id and an entry that is not an object all give the same empty object,
// so callers need no checks of their own. The reference has the lifetime described at mapOrEmpty.
const Json& entryOf(const Json& metadata, const char* map, const QString& id) {
  static const Json empty = Json::object();
  const Json& entries = mapOrEmpty(metadata, map);
  const auto it = entries.find(id.toStdString());
  return it != entries.end() && it->is_object() ? *it : empty;
}

// Trimming only decides what is blank; the texts are kept as given, so " a" and "a" count as two.
// The first of equal texts keeps its place.
QStringList distinctNonBlank(const QStringList& list) {
  QStringList out;
  for (const QString& text : list) {
    if (!text.trimmed().isEmpty() && !out.contains(text)) out.append(text);
  }
  return out;
}

}  // namespace navigation_detail

QString NavigationModuleStorage::navigationRootPath(const QString& root) {
  return PathUtils::join(root, QStringLiteral("navigation"));
}

QString NavigationModuleStorage::metadataFile(const QString& root) {
  return PathUtils::join(navigationRootPath(root), QStringLiteral("meta.json"));
}

// Holds all six members from the start. The maintenance operations index straight into the maps
// and rely on them being objects.
Json NavigationModuleStorage::emptyMetadata() {
  Json metadata = Json::object();
  metadata["schemaVersion"] = 1;
  metadata["spaceOrder"] = Json::array();
  metadata["categoryOrder"] = Json::array();
  metadata["spaces"] = Json::object();
  metadata["categories"] = Json::object();
  metadata["items"] = Json::object();
  return metadata;
}

// Reads what can be read and reports the rest in problem instead of throwing for damaged content.
// A missing or blank file is simply empty metadata without a problem. When the file could not be
// read, or is no JSON object, the metadata stays empty; when only parts are wrong, the usable
// parts are returned along with the problem.
NavigationMetadataRead NavigationModuleStorage::readMetadataLeniently(const QString& root) {
  const QString file = metadataFile(root);
  NavigationMetadataRead out{emptyMetadata(), QString(), false, false};
  const StorageFs::FileRead read = StorageFs::readRegularFile(file);
  if (read.status == StorageFs::FileRead::Status::missing) return out;
  // The bytes were not obtained here, so copyable stays false; the later problems, found in bytes
  // that were read, set it to true.
  if (!read.ok()) {
    out.problem = read.problem(file);
    out.tooLarge = read.status == StorageFs::FileRead::Status::tooLarge;
    return out;
  }
  if (read.bytes.trimmed().isEmpty()) return out;
  const std::optional<Json> parsed = parseJson(read.bytes);
  if (!parsed || !parsed->is_object()) {
    out.problem = file + QStringLiteral(": not a JSON object (cut short, or not UTF-8)");
    out.copyable = true;
    return out;
  }
  const Json& raw = *parsed;
  QStringList problems;
  if (const Json* version = jsonField(raw, "schemaVersion"); version && !version->is_null()) {
    // Any integer is accepted and kept in memory; a value of another kind leaves the 1 from
    // emptyMetadata.
    if (version->is_number_integer()) {
      out.metadata["schemaVersion"] = *version;
    } else {
      problems.append(QStringLiteral("\"schemaVersion\" is not an integer"));
    }
  }
  // A member absent from the file keeps its value from emptyMetadata, so the result has every
  // member whatever the file held.
  for (const char* key : {"spaceOrder", "categoryOrder"}) {
    if (const Json* value = jsonField(raw, key)) out.metadata[key] = normalizedOrderList(*value, key, problems);
  }
  for (const char* key : kMapKeys) {
    if (const Json* value = jsonField(raw, key)) out.metadata[key] = normalizedEntryMap(*value, key, problems);
  }
  if (!problems.isEmpty()) {
    out.problem = file + QStringLiteral(": ") + problems.join(QStringLiteral("; "));
    out.copyable = true;
  }
  return out;
}

// The strict reader: one problem of any size, even a single wrong tag, throws with the full
// problem text, so a caller never takes partly read metadata for the whole.
Json NavigationModuleStorage::readMetadata(const QString& root) {
  NavigationMetadataRead read = readMetadataLeniently(root);
  if (!read.problem.isEmpty()) {
    throw NavigationMetadataError(read.problem.toStdString());
  }
  // The move is spelled out because returning a member of a local object would copy it otherwise.
  return std::move(read.metadata);
}

// Listed ids come first, each once, then the spaces that have an entry but no place in the list.
// With "spaceOrder" ["b", "b", "c"] and entries for a and b, the result is b, c, a: c stays
// although it has no entry.
QStringList NavigationModuleStorage::normalizedSpaceOrder(const Json& metadata) {
  QStringList order;
  if (const Json* list = jsonField(metadata, "spaceOrder"); list && list->is_array()) {
    for (const Json& element : *list) {
      const QString id = slashed(elementText(element));
      if (!id.trimmed().isEmpty() && !order.contains(id)) order.append(id);
    }
  }
  if (const Json* spaces = jsonField(metadata, "spaces"); spaces && spaces->is_object()) {
    for (auto it = spaces->begin(); it != spaces->end(); ++it) {
      const QString id = QString::fromStdString(it.key());
      if (!order.contains(id)) order.append(id);
    }
  }
  return order;
}

// The folders are the source of truth for which categories exist. Two levels are walked on disk at
// each call, space and then category, giving ids such as "navigation/work/tools".
QStringList NavigationModuleStorage::existingCategoryIds(const QString& root) {
  QStringList ids;
  const QString navRoot = navigationRootPath(root);
  for (const QString& space : listFolders(navRoot)) {
    for (const QString& category : listFolders(PathUtils::join(navRoot, space))) {
      ids.append(QStringLiteral("navigation/") + space + u'/' + category);
    }
  }
  return ids;
}

// Unlike the order of spaces, this one is checked against the disk: a listed id without a folder
// is dropped, and a folder not listed goes to the end. With the list [x, b] and the folders a and
// b, the result is b, a.
QStringList NavigationModuleStorage::normalizedCategoryOrder(const Json& metadata, const QString& root) {
  const QStringList existing = existingCategoryIds(root);
  QStringList order;
  if (const Json* list = jsonField(metadata, "categoryOrder"); list && list->is_array()) {
    for (const Json& element : *list) {
      const QString id = slashed(elementText(element));
      if (!id.trimmed().isEmpty() && existing.contains(id) && !order.contains(id)) order.append(id);
    }
  }
  for (const QString& id : existing) {
    if (!order.contains(id)) order.append(id);
  }
  return order;
}

// Builds the file's content from nothing, so only the members named here are written. Blank texts
// and most empty lists are left out, and the orders are brought up to date against the entries and
// the folders. A member of the wrong kind throws NavigationMetadataError.
Json NavigationModuleStorage::metadataForWrite(const QString& root, const Json& metadata) {
  Json spaces = Json::object();
  const Json& spacesIn = mapOrEmpty(metadata, "spaces");
  for (auto it = spacesIn.begin(); it != spacesIn.end(); ++it) {
    // All members are read before the name is tested, so a wrong kind throws even in an entry that
    // would be left out.
    const QString name = writerText(*it, "name").trimmed();
    const QString description = writerText(*it, "description").trimmed();
    const QStringList categoryIds = writerTextList(*it, "categoryIds");
    if (name.isEmpty()) continue;
    Json entry = Json::object();
    entry["name"] = toJson(name);
    if (!description.isEmpty()) entry["description"] = toJson(description);
    // Written even when empty, unlike the lists of categories and items, so each space in the file
    // has its list.
    entry["categoryIds"] = toJsonArray(categoryIds);
    spaces[it.key()] = std::move(entry);
  }
  Json categories = Json::object();
  const Json& categoriesIn = mapOrEmpty(metadata, "categories");
  for (auto it = categoriesIn.begin(); it != categoriesIn.end(); ++it) {
    const QString description = writerText(*it, "description").trimmed();
    const QStringList itemOrder = writerTextList(*it, "itemOrder");
    // An entry with nothing to say is not written; reading it back as absent gives the same empty
    // values.
    if (description.isEmpty() && itemOrder.isEmpty()) continue;
    Json entry = Json::object();
    if (!description.isEmpty()) entry["description"] = toJson(description);
    if (!itemOrder.isEmpty()) entry["itemOrder"] = toJsonArray(itemOrder);
    categories[it.key()] = std::move(entry);
  }
  Json items = Json::object();
  const Json& itemsIn = mapOrEmpty(metadata, "items");
  for (auto it = itemsIn.begin(); it != itemsIn.end(); ++it) {
    const QString lastVisit = writerText(*it, "lastVisit").trimmed();
    const QStringList tags = writerTextList(*it, "tags");
    const QString emoji = writerText(*it, "emoji").trimmed();
    if (lastVisit.isEmpty() && tags.isEmpty() && emoji.isEmpty()) continue;
    Json entry = Json::object();
    if (!lastVisit.isEmpty()) entry["lastVisit"] = toJson(lastVisit);
    if (!tags.isEmpty()) entry["tags"] = toJsonArray(tags);
    if (!emoji.isEmpty()) entry["emoji"] = toJson(emoji);
    items[it.key()] = std::move(entry);
  }
  Json file = Json::object();
  // The file gets 1 here whatever version the metadata in memory holds.
  file["schemaVersion"] = 1;
  file["spaceOrder"] = toJsonArray(normalizedSpaceOrder(metadata));
  file["categoryOrder"] = toJsonArray(normalizedCategoryOrder(metadata, root));
  file["spaces"] = std::move(spaces);
  file["categories"] = std::move(categories);
  file["items"] = std::move(items);
  return file;
}

bool NavigationModuleStorage::writeMetadata(const QString& root, const Json& metadata) {
  // Built before anything on disk is touched: if a member is of the wrong kind, the throw leaves
  // the folder and the old file as they were.
  const Json file = metadataForWrite(root, metadata);
  ensureFolder(navigationRootPath(root));
  return StorageFs::writeJsonIfChanged(metadataFile(root), file);
}

// ---- maintenance ----------------------------------------------------------------------------------

void NavigationModuleStorage::appendSpaceToOrder(Json& metadata, const QString& spaceId) {
  appendUnlessPresent(metadata, "spaceOrder", spaceId);
}

void NavigationModuleStorage::appendCategoryToOrder(Json& metadata, const QString& categoryId) {
  appendUnlessPresent(metadata, "categoryOrder", categoryId);
}

// Puts the category at the end of the space's list unless it is there already. The space is stored
// and given a place in the order in either case, so this also creates a space that had no entry.
void NavigationModuleStorage::appendCategoryToSpace(Json& metadata, const QString& spaceId,
                                                    const QString& categoryId) {
  Json entry = spaceEntryOrStart(metadata, spaceId);
  QStringList ids = listTexts(entry, "categoryIds");
  if (!ids.contains(categoryId)) ids.append(categoryId);
  entry["categoryIds"] = toJsonArray(ids);
  storeEntry(metadata, "spaces", spaceId, std::move(entry));
  appendSpaceToOrder(metadata, spaceId);
}

// Replaces the whole list, keeping the given order and any duplicates and dropping blank ids. An
// empty list empties the space but keeps its entry.
void NavigationModuleStorage::setSpaceCategoryIds(Json& metadata, const QString& spaceId,
                                                  const QStringList& categoryIds) {
  Json entry = spaceEntryOrStart(metadata, spaceId);
  QStringList ids;
  for (const QString& id : categoryIds) {
    const QString text = slashed(id);
    if (!text.trimmed().isEmpty()) ids.append(text);
  }
  entry["categoryIds"] = toJsonArray(ids);
  storeEntry(metadata, "spaces", spaceId, std::move(entry));
  appendSpaceToOrder(metadata, spaceId);
}

// Reorders one space's categories inside the global list without moving those of other spaces: the
// places held by the given ids are refilled in the given order. With the order [a, x, b, c] and
// the ids [c, a, b], the result is [c, x, a, b].
void NavigationModuleStorage::setGlobalCategoryOrderForSpace(Json& metadata, const QStringList& categoryIds) {
  QStringList order = listTexts(metadata, "categoryOrder");
  QStringList pending = categoryIds;
  for (QString& id : order) {
    if (categoryIds.contains(id) && !pending.isEmpty()) id = pending.takeFirst();
  }
  // Ids left over had no place to fill and go to the end: the order [a, x] with the ids [b, a]
  // becomes [b, x, a].
  order += pending;
  metadata["categoryOrder"] = toJsonArray(order);
}

// Changes only the description and keeps the item order. A blank description removes the member,
// and an entry left with no members is removed too.
void NavigationModuleStorage::upsertCategoryMetadata(Json& metadata, const QString& categoryId,
                                                     const QString& description) {
  Json entry = entryCopy(metadata, "categories", categoryId);
  const QString text = description.trimmed();
  if (text.isEmpty()) {
    entry.erase("description");
  } else {
    entry["description"] = toJson(text);
  }
  if (entry.empty()) {
    eraseEntry(metadata, "categories", categoryId);
  } else {
    storeEntry(metadata, "categories", categoryId, std::move(entry));
  }
}

// Sets the item order and leaves the description alone. Blank ids are dropped; if none remain, the
// member goes, and with it an entry that holds nothing else.
void NavigationModuleStorage::setCategoryItemOrder(Json& metadata, const QString& categoryId,
                                                   const QStringList& itemIds) {
  Json entry = entryCopy(metadata, "categories", categoryId);
  QStringList ids;
  for (const QString& id : itemIds) {
    const QString text = slashed(id);
    if (!text.trimmed().isEmpty()) ids.append(text);
  }
  if (ids.isEmpty()) {
    entry.erase("itemOrder");
  } else {
    entry["itemOrder"] = toJsonArray(ids);
  }
  if (entry.empty()) {
    eraseEntry(metadata, "categories", categoryId);
  } else {
    storeEntry(metadata, "categories", categoryId, std::move(entry));
  }
}

// An item already listed keeps its place. The list is stored through setCategoryItemOrder, which
// also drops blank ids and makes the slashes of the others uniform.
void NavigationModuleStorage::appendItemToCategoryOrder(Json& metadata, const QString& categoryId,
                                                        const QString& itemId) {
  QStringList order = listTexts(entryCopy(metadata, "categories", categoryId), "itemOrder");
  if (!order.contains(itemId)) order.append(itemId);
  setCategoryItemOrder(metadata, categoryId, order);
}

// Takes out every occurrence. Removing the last item clears the order, which can remove the
// category's entry as setCategoryItemOrder describes.
void NavigationModuleStorage::removeItemFromCategoryOrder(Json& metadata, const QString& categoryId,
                                                          const QString& itemId) {
  QStringList order = listTexts(entryCopy(metadata, "categories", categoryId), "itemOrder");
  order.removeAll(itemId);
  setCategoryItemOrder(metadata, categoryId, order);
}

// Sets all three values at once: one passed blank, or an emoji that is absent, clears what was
// stored. Callers that change one value must pass the other two as they are. With all three blank
// the whole entry is removed.
void NavigationModuleStorage::upsertItemMetadata(Json& metadata, const QString& itemId, const QString& lastVisit,
                                                 const QStringList& tags, const std::optional<QString>& emoji) {
  const QString visit = lastVisit.trimmed();
  const QString symbol = emoji.value_or(QString()).trimmed();
  QStringList kept;
  for (const QString& tag : tags) {
    const QString text = tag.trimmed();
    if (!text.isEmpty()) kept.append(text);
  }
  if (visit.isEmpty() && kept.isEmpty() && symbol.isEmpty()) {
    eraseEntry(metadata, "items", itemId);
    return;
  }
  Json entry = entryCopy(metadata, "items", itemId);
  // Old values go first, so that a value now blank does not survive from the copied entry. Other
  // members of the entry are kept.
  entry.erase("lastVisit");
  entry.erase("tags");
  entry.erase("emoji");
  if (!visit.isEmpty()) entry["lastVisit"] = toJson(visit);
  if (!kept.isEmpty()) entry["tags"] = toJsonArray(kept);
  if (!symbol.isEmpty()) entry["emoji"] = toJson(symbol);
  storeEntry(metadata, "items", itemId, std::move(entry));
}

// Puts the entry under the new id, replacing one that is already there. An item without an entry
// changes nothing, and the order lists are left to moveItemOrderMetadata.
void NavigationModuleStorage::moveItemMetadata(Json& metadata, const QString& oldItemId, const QString& newItemId) {
  if (oldItemId == newItemId) return;
  Json& items = metadata["items"];
  const auto it = items.find(oldItemId.toStdString());
  if (it == items.end()) return;
  // Copied before the erase, which destroys the element the iterator points to.
  Json entry = *it;
  items.erase(it);
  items[newItemId.toStdString()] = std::move(entry);
}

// Within one category the new id takes the old one's place, so a rename does not reorder; an item
// that was not listed stays unlisted. Between categories the item leaves the old list and joins
// the end of the new one, listed before or not.
void NavigationModuleStorage::moveItemOrderMetadata(Json& metadata, const QString& oldCategoryId,
                                                    const QString& oldItemId, const QString& newCategoryId,
                                                    const QString& newItemId) {
  if (oldCategoryId == newCategoryId) {
    QStringList order = listTexts(entryCopy(metadata, "categories", oldCategoryId), "itemOrder");
    const qsizetype at = order.indexOf(oldItemId);
    if (order.isEmpty() || at < 0) return;
    order[at] = newItemId;
    setCategoryItemOrder(metadata, oldCategoryId, order);
    return;
  }
  removeItemFromCategoryOrder(metadata, oldCategoryId, oldItemId);
  appendItemToCategoryOrder(metadata, newCategoryId, newItemId);
}

// Clears only the item's own entry; its id in a category's order is taken out by
// removeItemFromCategoryOrder.
void NavigationModuleStorage::removeItemMetadata(Json& metadata, const QString& itemId) {
  eraseEntry(metadata, "items", itemId);
}

// A category's id is part of its items' ids, so a rename has to reach its entry, its item order,
// the spaces' lists, the global order and the items' keys. Renaming "navigation/a/x" to
// "navigation/a/y" turns the key "navigation/a/x/1" into "navigation/a/y/1".
void NavigationModuleStorage::moveCategoryMetadata(Json& metadata, const QString& oldCategoryId,
                                                   const QString& newCategoryId) {
  if (oldCategoryId == newCategoryId) return;
  Json& categories = metadata["categories"];
  if (const auto it = categories.find(oldCategoryId.toStdString()); it != categories.end()) {
    Json entry = *it;
    categories.erase(it);
    QStringList order = listTexts(entry, "itemOrder");
    if (!order.isEmpty()) {
      for (QString& id : order) {
        const qsizetype at = id.indexOf(oldCategoryId);
        if (at >= 0) id.replace(at, oldCategoryId.size(), newCategoryId);
      }
      entry["itemOrder"] = toJsonArray(order);
    }
    categories[newCategoryId.toStdString()] = std::move(entry);
  }
  // The new id takes the old one's position in each space that lists it; no space gains or loses a
  // category here.
  for (auto it = metadata["spaces"].begin(); it != metadata["spaces"].end(); ++it) {
    QStringList ids = listTexts(*it, "categoryIds");
    const qsizetype at = ids.indexOf(oldCategoryId);
    if (at >= 0) {
      ids[at] = newCategoryId;
      (*it)["categoryIds"] = toJsonArray(ids);
    }
  }
  QStringList order = listTexts(metadata, "categoryOrder");
  for (QString& id : order) {
    if (id == oldCategoryId) id = newCategoryId;
  }
  metadata["categoryOrder"] = toJsonArray(order);
  // Keys cannot be changed in place, so the items are gathered in a new map, which also avoids
  // inserting into the map being walked.
  Json items = Json::object();
  // The closing slash keeps a neighbour out: "navigation/a/x/" does not match "navigation/a/xy/1".
  const QString prefix = oldCategoryId + u'/';
  for (auto it = metadata["items"].begin(); it != metadata["items"].end(); ++it) {
    QString key = QString::fromStdString(it.key());
    if (key == oldCategoryId || key.startsWith(prefix)) key.replace(0, oldCategoryId.size(), newCategoryId);
    items[key.toStdString()] = it.value();
  }
  metadata["items"] = std::move(items);
}

// Removes the category's entry, its place in the global order, the entries of all items under it
// and its id in every space. Only the metadata in memory changes.
void NavigationModuleStorage::removeCategoryMetadata(Json& metadata, const QString& categoryId) {
  eraseEntry(metadata, "categories", categoryId);
  QStringList order = listTexts(metadata, "categoryOrder");
  order.removeAll(categoryId);
  metadata["categoryOrder"] = toJsonArray(order);
  Json items = Json::object();
  const QString prefix = categoryId + u'/';
  for (auto it = metadata["items"].begin(); it != metadata["items"].end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    if (key != categoryId && !key.startsWith(prefix)) items[it.key()] = it.value();
  }
  metadata["items"] = std::move(items);
  for (auto it = metadata["spaces"].begin(); it != metadata["spaces"].end(); ++it) {
    // A space without a list is left as it is rather than given an empty one.
    if (!it->contains("categoryIds")) continue;
    QStringList ids = listTexts(*it, "categoryIds");
    ids.removeAll(categoryId);
    (*it)["categoryIds"] = toJsonArray(ids);
  }
}

// Clears everything below a folder but not an entry for the folder itself: "navigation/work" drops
// "navigation/work/tools" and its items and keeps "navigation/work2/tools". Spaces and their order
// are not touched, so a caller removing a space has to clear those itself.
void NavigationModuleStorage::removeMetadataUnder(Json& metadata, const QString& folderId) {
  const QString prefix = folderId + u'/';
  for (const char* map : {"categories", "items"}) {
    // The entries to keep are copied into a new map, as erasing during the walk would invalidate
    // the iterator.
    Json kept = Json::object();
    for (auto it = metadata[map].begin(); it != metadata[map].end(); ++it) {
      if (!QString::fromStdString(it.key()).startsWith(prefix)) kept[it.key()] = it.value();
    }
    metadata[map] = std::move(kept);
  }
  QStringList order = listTexts(metadata, "categoryOrder");
  order.erase(std::remove_if(order.begin(), order.end(), [&](const QString& id) { return id.startsWith(prefix); }),
              order.end());
  metadata["categoryOrder"] = toJsonArray(order);
}
