// The navigator's operations on disk: each changes the tree, then reads the metadata, changes
// the map and writes it back. Ids are checked before any folder is made, moved, copied or
// deleted, and the metadata is checked before the disk changes, so a damaged file stops an
// operation before it starts.
#include <QDir>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"
#include "features/navigation/infrastructure/navigation_storage_internal.h"

using namespace navigation_detail;

namespace {

using Storage = NavigationModuleStorage;

// lstat describes a link itself, not its target, so a link falls under other. An operation that
// asks for Kind::folder or Kind::file therefore refuses a link, even one that leads to the right
// type.
enum class Kind { missing, folder, file, other };

// Tells what lies at the path itself, without following a link in the last segment. Whatever makes
// lstat fail reads as missing, so a caller cannot tell an absent entry from one that could not be
// examined.
Kind kindOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return Kind::missing;
  if (S_ISDIR(info.st_mode)) return Kind::folder;
  if (S_ISREG(info.st_mode)) return Kind::file;
  return Kind::other;
}

// The path of an id of the given depth ("navigation/S" is 2, a category 3, a link 4).
std::optional<QString> pathOf(const QString& root, const QString& id, int segments, bool forRemoval = false) {
  // The default space's id is not a "navigation/..." path, so counting its segments would give the
  // wrong depth; it is set to 2 by hand. Other ids count their parts: "navigation/Work/Docs" gives
  // 3. The test keeps an id of one level out of an operation meant for another, so a category id
  // never reaches deleteSpace's removal.
  const int depth = id == NavSpace::defaultId() ? 2 : static_cast<int>(id.split(u'/').size());
  if (depth != segments) return std::nullopt;
  return Storage::safePathForId(root, id, forRemoval);
}

// The metadata as an operation will write it: a file that does not read cleanly stops the
// operation before anything changes.
Json metadataForChange(const QString& root) {
  Json metadata = Storage::readMetadata(root);
  // The result is dropped on purpose: the call is made for its exception. An entry value of the
  // wrong type then stops the operation here, while the disk is unchanged, instead of in
  // writeMetadata after folders or files have already moved.
  Storage::metadataForWrite(root, metadata);
  return metadata;
}

// rename replaces an existing file at the target without asking, so a caller picks a free name
// first. It also cannot cross file systems; that failure, like the others, is thrown with its
// errno, and the metadata is then not written.
void moveEntry(const QString& from, const QString& to) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    throw FileSystemError(QStringLiteral("move"), from, errno);
  }
}

// Reads the whole source into memory before writing the copy. Callers test for Kind::file first,
// so a link is skipped or refused and not copied through to its target.
void copyRegularFile(const QString& from, const QString& to) {
  StorageFs::writeBytesFile(to, StorageFs::readRegularFileBytes(from, -1));
}

// Both prefixes must end in "/". With "navigation/Work/" as the old prefix, "navigation/Work/Docs"
// is changed but "navigation/Workshop/Docs" is left alone; without the slash both would match. A
// text that does not start with the prefix comes back as it was.
QString replacePrefix(const QString& text, const QString& oldPrefix, const QString& newPrefix) {
  return text.startsWith(oldPrefix) ? newPrefix + text.mid(oldPrefix.size()) : text;
}

// Every key, order element and item order under oldFolder + "/" moves to newFolder + "/".
void moveMetadataUnder(Json& metadata, const QString& oldFolder, const QString& newFolder) {
  const QString oldPrefix = oldFolder + u'/';
  const QString newPrefix = newFolder + u'/';
  // Only these two maps are keyed by ids below the space folder. The "spaces" map and "spaceOrder"
  // name the space itself, and updateSpace rewrites them on its own.
  for (const char* map : {"categories", "items"}) {
    // A key cannot be renamed in place during the walk, so each map is rebuilt and then swapped
    // in. Should two keys end up the same, the one visited later wins.
    Json moved = Json::object();
    for (auto it = metadata[map].begin(); it != metadata[map].end(); ++it) {
      moved[replacePrefix(QString::fromStdString(it.key()), oldPrefix, newPrefix).toStdString()] = it.value();
    }
    metadata[map] = std::move(moved);
  }
  QStringList order = entryTextList(metadata, "categoryOrder");
  for (QString& id : order) id = replacePrefix(id, oldPrefix, newPrefix);
  metadata["categoryOrder"] = toJsonArray(order);
  for (auto it = metadata["categories"].begin(); it != metadata["categories"].end(); ++it) {
    // A category without an item order stays without one, so a rename does not add empty lists.
    if (!it->contains("itemOrder")) continue;
    QStringList items = entryTextList(*it, "itemOrder");
    for (QString& id : items) id = replacePrefix(id, oldPrefix, newPrefix);
    (*it)["itemOrder"] = toJsonArray(items);
  }
}

QString relativeId(const QString& root, const QString& path) { return StorageFs::relativePathFromRoot(root, path); }

// A folder name for a space: the default space's folders count as taken even before they
// exist, so a space named after them never shares the default space's categories.
QString freeSpaceFolder(const QString& navRoot, const QString& name, const QString& current = QString()) {
  // Both folder names that the default space may use are reserved, since spaceDirectoryPath
  // chooses between them by what is on disk.
  const QStringList reserved{Storage::lastPathSegment(Storage::defaultSpaceDirectory()),
                             Storage::lastPathSegment(Storage::legacyDefaultSpaceDirectory())};
  // This test stands in for a plain existence check: a reserved name is refused even when no such
  // folder exists. updateSpace hands in the present folder name as current, so a rename that leads
  // to the same folder name can give it back unchanged, and then nothing is moved.
  return StorageFs::nextAvailableName(
      navRoot, StorageFs::sanitizeFileSystemName(name), true, current, [&reserved](const QString& path) {
        return reserved.contains(Storage::lastPathSegment(path)) || StorageFs::entryExists(path);
      });
}

}  // namespace

// ---- spaces -----------------------------------------------------------------------------------------

std::optional<QString> NavigationModuleStorage::createSpace(const QString& root, const QString& name,
                                                            const QString& description) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QString navRoot = navigationRootPath(root);
  ensureFolder(navRoot);
  Json metadata = metadataForChange(root);
  const QString folder = freeSpaceFolder(navRoot, trimmed);
  ensureFolder(PathUtils::join(navRoot, folder));
  const QString id = QStringLiteral("navigation/") + folder;
  Json entry = Json::object();
  // The entry keeps the trimmed name as typed, because the folder may be called something else
  // once the name is sanitised or found to be taken. The id follows the folder, not this name.
  entry["name"] = toJson(trimmed);
  entry["description"] = toJson(description.trimmed());
  entry["categoryIds"] = Json::array();
  metadata["spaces"][id.toStdString()] = std::move(entry);
  appendSpaceToOrder(metadata, id);
  // The folder exists by now. If this write throws, the folder stays without an entry, the same
  // state as a space made by hand, which updateSpace accepts.
  writeMetadata(root, metadata);
  return id;
}

std::optional<QString> NavigationModuleStorage::updateSpace(const QString& root, const QString& spaceId,
                                                            const QString& name, const QString& description) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const std::optional<QString> path = pathOf(root, spaceId, 2);
  if (!path) return std::nullopt;
  // The default space has a fixed id and its folder is never renamed: only its entry changes. Nor
  // does its folder need to exist, which is why the folder test is for the other spaces alone.
  const bool isDefault = spaceId == NavSpace::defaultId();
  if (!isDefault && kindOf(*path) != Kind::folder) return std::nullopt;
  Json metadata = metadataForChange(root);
  QString newId = spaceId;
  if (!isDefault) {
    const QString parent = navigationRootPath(root);
    const QString current = lastPathSegment(*path);
    const QString folder = freeSpaceFolder(parent, trimmed, current);
    if (folder != current) moveEntry(*path, PathUtils::join(parent, folder));
    newId = QStringLiteral("navigation/") + folder;
  }
  // A space made by hand has no entry yet: the rename gives it one.
  Json entry = entryOf(metadata, "spaces", spaceId);
  QStringList categoryIds = entryTextList(entry, "categoryIds");
  // The space's own list holds full category ids, so they follow the folder: after renaming
  // "navigation/Work" to "navigation/Job", "navigation/Work/Docs" becomes "navigation/Job/Docs".
  // With an unchanged id this has no effect.
  for (QString& id : categoryIds) id = replacePrefix(id, spaceId + u'/', newId + u'/');
  entry["name"] = toJson(trimmed);
  entry["description"] = toJson(description.trimmed());
  entry["categoryIds"] = toJsonArray(categoryIds);
  // The erase must come before the insert. When the id did not change both use the same key, and
  // the other order would delete the entry just written. The entry is a copy, so it outlives the
  // erase.
  metadata["spaces"].erase(spaceId.toStdString());
  metadata["spaces"][newId.toStdString()] = std::move(entry);
  if (newId != spaceId) moveMetadataUnder(metadata, spaceId, newId);
  QStringList order = entryTextList(metadata, "spaceOrder");
  for (QString& id : order) {
    if (id == spaceId) id = newId;
  }
  metadata["spaceOrder"] = toJsonArray(order);
  // The loop above keeps the place of a space that the order already names. This call is for one
  // it does not name yet, such as a space made by hand.
  appendSpaceToOrder(metadata, newId);
  writeMetadata(root, metadata);
  return newId;
}

void NavigationModuleStorage::deleteSpace(const QString& root, const QString& spaceId) {
  const std::optional<QString> path = pathOf(root, spaceId, 2, true);
  if (!path) return;
  Json metadata = metadataForChange(root);
  removeEntry(*path);
  const std::vector<NavSpace> known = normalizedSpaces(metadata, {});
  const bool listed =
      std::any_of(known.begin(), known.end(), [&spaceId](const NavSpace& space) { return space.id == spaceId; });
  // The folder's path relative to the root is used instead of spaceId, because the default space's
  // id is not the prefix that its categories and links carry.
  const QString folderId = relativeId(root, *path);
  // The dump is compared below to learn whether removeMetadataUnder dropped anything. A space that
  // was neither listed nor had entries leaves the metadata file untouched.
  const std::string before = metadata.dump();
  // What lay in the folder goes with it: its entries would otherwise come back for a new
  // category or link made at the same path.
  removeMetadataUnder(metadata, folderId);
  if (listed) {
    metadata["spaces"].erase(spaceId.toStdString());
    QStringList order = entryTextList(metadata, "spaceOrder");
    order.removeAll(spaceId);
    metadata["spaceOrder"] = toJsonArray(order);
  }
  if (listed || metadata.dump() != before) writeMetadata(root, metadata);
}

bool NavigationModuleStorage::reorderSpaces(const QString& root, int oldIndex, int newIndex) {
  Json metadata = metadataForChange(root);
  QStringList order = normalizedSpaceOrder(metadata);
  const int count = static_cast<int>(order.size());
  // newIndex is a gap between elements, counted before the move, so it may equal count, meaning
  // after the last one. oldIndex must name an element.
  if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) return false;
  const QString moved = order.takeAt(oldIndex);
  // Taking the element out shifts later gaps down by one. In [A, B, C], moving 0 to 2 takes A,
  // leaves [B, C] and inserts at 1, giving [B, A, C]. Moving 2 to 0 needs no correction and gives
  // [C, A, B].
  order.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, moved);
  metadata["spaceOrder"] = toJsonArray(order);
  writeMetadata(root, metadata);
  return true;
}

// ---- categories -------------------------------------------------------------------------------------

std::optional<QString> NavigationModuleStorage::createCategory(const QString& root, const QString& spaceId,
                                                               const QString& name, const QString& description) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const std::optional<QString> spaceDir = pathOf(root, spaceId, 2);
  if (!spaceDir) return std::nullopt;
  Json metadata = metadataForChange(root);
  // The space may have no folder yet, as pathOf checks the id and its folders but does not require
  // the last one to exist.
  ensureFolder(*spaceDir);
  const QString folder = StorageFs::nextAvailableName(*spaceDir, StorageFs::sanitizeFileSystemName(trimmed), true);
  const QString path = PathUtils::join(*spaceDir, folder);
  ensureFolder(path);
  // The id is built from the real folder, not from spaceId: in the default space it starts with
  // "navigation/" and the folder's name. The space's list below is still found through spaceId as
  // given.
  const QString id = relativeId(root, path);
  upsertCategoryMetadata(metadata, id, description);
  appendCategoryToOrder(metadata, id);
  appendCategoryToSpace(metadata, spaceId, id);
  writeMetadata(root, metadata);
  return id;
}

std::optional<QString> NavigationModuleStorage::updateCategory(const QString& root, const QString& categoryId,
                                                               const QString& name, const QString& description) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const std::optional<QString> path = pathOf(root, categoryId, 3);
  if (!path || kindOf(*path) != Kind::folder) return std::nullopt;
  Json metadata = metadataForChange(root);
  const QString parent = PathUtils::parentOf(*path);
  const QString current = lastPathSegment(*path);
  const QString folder = StorageFs::nextAvailableName(parent, StorageFs::sanitizeFileSystemName(trimmed), true, current);
  if (folder != current) moveEntry(*path, PathUtils::join(parent, folder));
  // categoryIdForItemId cuts off the last segment, which for a category id leaves the space's
  // folder: "navigation/Work/Docs" gives "navigation/Work". No name goes into the metadata here,
  // as it does for a space; the folder alone carries it.
  const QString newId = categoryIdForItemId(categoryId) + u'/' + folder;
  // The move comes before the upsert, because the description is set under the new id.
  moveCategoryMetadata(metadata, categoryId, newId);
  upsertCategoryMetadata(metadata, newId, description);
  writeMetadata(root, metadata);
  return newId;
}

// Makes a flat copy: regular files only, icons among them, while subfolders and links are left
// out. The description, tags, emojis and item order are then rebuilt under the copy's ids.
std::optional<QString> NavigationModuleStorage::duplicateCategory(const QString& root, const QString& categoryId) {
  const std::optional<QString> path = pathOf(root, categoryId, 3);
  if (!path || kindOf(*path) != Kind::folder) return std::nullopt;
  Json metadata = metadataForChange(root);
  const QString parent = PathUtils::parentOf(*path);
  const QString folder = StorageFs::nextAvailableName(
      parent, StorageFs::sanitizeFileSystemName(lastPathSegment(*path) + QStringLiteral(" Copy")), true);
  const QString copy = PathUtils::join(parent, folder);
  ensureFolder(copy);
  for (const QString& file : listFiles(*path)) {
    const QString source = PathUtils::join(*path, file);
    if (kindOf(source) == Kind::file) copyRegularFile(source, PathUtils::join(copy, file));
  }
  const QString copyId = categoryIdForItemId(categoryId) + u'/' + folder;
  upsertCategoryMetadata(metadata, copyId, entryText(entryOf(metadata, "categories", categoryId), "description"));
  appendCategoryToOrder(metadata, copyId);
  appendCategoryToSpace(metadata, spaceIdForCategory(metadata, categoryId), copyId);
  QStringList order;
  for (const QString& itemId : normalizedItemOrderForCategory(metadata, root, categoryId)) {
    // The files keep their names in the copy, so swapping the category part of the id is enough:
    // "navigation/Work/Docs/a.txt" becomes "navigation/Work/Docs Copy/a.txt".
    const QString copyItemId = copyId + u'/' + lastPathSegment(itemId);
    order.append(copyItemId);
    // Held as a copy because entryOf returns a reference and the upsert below changes the map it
    // may point into.
    const Json source = entryOf(metadata, "items", itemId);
    const QString emoji = entryText(source, "emoji");
    // The last visit is passed empty, so the copy does not inherit the original's visits. An empty
    // emoji is turned into none, the form the upsert takes for a link without one.
    upsertItemMetadata(metadata, copyItemId, QString(), entryTextList(source, "tags"),
                       emoji.isEmpty() ? std::nullopt : std::optional<QString>(emoji));
  }
  setCategoryItemOrder(metadata, copyId, order);
  writeMetadata(root, metadata);
  return copyId;
}

void NavigationModuleStorage::moveCategory(const QString& root, const QString& spaceId, const QString& categoryId,
                                           int delta) {
  if (delta == 0) return;
  Json metadata = metadataForChange(root);
  // No categories are passed, so the order comes from the metadata without a look at the disk.
  QStringList ids = normalizedCategoryIdsForSpace(metadata, {}, spaceId);
  const qsizetype at = ids.indexOf(categoryId);
  const qsizetype target = at + delta;
  // A move past either end is refused, not clamped. In [A, B, C], B with delta 1 gives [A, C, B],
  // while C with delta 1 has target 3, equal to the size, and nothing is written. An unknown
  // category has at -1 and stops here too.
  if (at < 0 || target < 0 || target >= ids.size()) return;
  ids.move(at, target);
  setSpaceCategoryIds(metadata, spaceId, ids);
  // The order is held twice, in the space's own list and in the global category order, so both are
  // changed before the one write.
  setGlobalCategoryOrderForSpace(metadata, ids);
  writeMetadata(root, metadata);
}

void NavigationModuleStorage::deleteCategory(const QString& root, const QString& categoryId) {
  const std::optional<QString> path = pathOf(root, categoryId, 3, true);
  if (!path) return;
  Json metadata = metadataForChange(root);
  removeEntry(*path);
  removeCategoryMetadata(metadata, categoryId);
  writeMetadata(root, metadata);
}

// ---- links ------------------------------------------------------------------------------------------

std::optional<QString> NavigationModuleStorage::createItem(const QString& root, const QString& categoryId,
                                                           const QString& title, const QString& url,
                                                           const QString& description,
                                                           const std::optional<QString>& emoji,
                                                           const QStringList& tags, bool favorite) {
  const QString name = title.trimmed();
  const QString address = url.trimmed();
  if (name.isEmpty() || address.isEmpty()) return std::nullopt;
  const std::optional<QString> dir = pathOf(root, categoryId, 3);
  if (!dir) return std::nullopt;
  Json metadata = metadataForChange(root);
  ensureFolder(*dir);
  // The extension is added after sanitising, so only the title is altered, and before the search
  // for a free name, so the name tested is the one the file will have.
  const QString file =
      StorageFs::nextAvailableName(*dir, StorageFs::sanitizeFileSystemName(name) + QStringLiteral(".txt"), false);
  writeItemFile(PathUtils::join(*dir, file), description, favorite, address);
  const QString id = categoryId + u'/' + file;
  appendCategoryToOrder(metadata, categoryId);
  appendItemToCategoryOrder(metadata, categoryId, id);
  upsertItemMetadata(metadata, id, QString(), tags, emoji);
  writeMetadata(root, metadata);
  return id;
}

NavigationModuleStorage::CreatedItems NavigationModuleStorage::createItems(const QString& root,
                                                                           const QString& categoryId,
                                                                           const std::vector<NavItemDraft>& drafts) {
  CreatedItems created;
  // Each draft is a complete createItem with its own metadata read and write, so links made before
  // a failure stay recorded. A refused draft, such as one with a blank title, adds neither an id
  // nor a failure; ids can therefore be shorter than drafts and must not be matched to them by
  // index.
  for (const NavItemDraft& draft : drafts) {
    try {
      if (std::optional<QString> id =
              createItem(root, categoryId, draft.title, draft.url, QString(), std::nullopt, draft.tags, false)) {
        created.ids.append(*id);
      }
    } catch (const std::exception& error) {
      if (created.firstFailure.isEmpty()) created.firstFailure = QString::fromUtf8(error.what());
    }
  }
  return created;
}

std::optional<QString> NavigationModuleStorage::updateItem(const QString& root, const QString& itemId,
                                                           const QString& targetCategoryId, const QString& title,
                                                           const QString& url, const QString& description,
                                                           const std::optional<QString>& emoji,
                                                           const QStringList& tags, bool favorite) {
  const QString name = title.trimmed();
  const QString address = url.trimmed();
  if (name.isEmpty() || address.isEmpty()) return std::nullopt;
  const std::optional<QString> oldPath = pathOf(root, itemId, 4);
  const std::optional<QString> targetDir = pathOf(root, targetCategoryId, 3);
  if (!oldPath || !targetDir || kindOf(*oldPath) != Kind::file) return std::nullopt;
  Json metadata = metadataForChange(root);
  ensureFolder(*targetDir);
  // The link's present file name is passed as its own only when it stays in its folder. In another
  // folder the same name may belong to a different link, which the move would overwrite, so there
  // it must be free.
  const bool sameFolder = PathUtils::parentOf(*oldPath) == *targetDir;
  const QString file =
      StorageFs::nextAvailableName(*targetDir, StorageFs::sanitizeFileSystemName(name) + QStringLiteral(".txt"), false,
                                   sameFolder ? lastPathSegment(*oldPath) : QString());
  const QString newPath = PathUtils::join(*targetDir, file);
  if (newPath != *oldPath) {
    moveEntry(*oldPath, newPath);
    // The icon is found only by the link's file name, so it has to follow each rename; left
    // behind, it would no longer belong to the link.
    const QString oldIcon = itemIconPathFor(*oldPath);
    if (kindOf(oldIcon) == Kind::file) moveEntry(oldIcon, itemIconPathFor(newPath));
  }
  writeItemFile(newPath, description, favorite, address);
  const QString newId = targetCategoryId + u'/' + file;
  // Read under the old id before the entries move, then handed back below: the caller supplies
  // tags and emoji but no last visit, and the upsert takes them all together.
  const QString lastVisit = entryText(entryOf(metadata, "items", itemId), "lastVisit");
  appendCategoryToOrder(metadata, targetCategoryId);
  moveItemOrderMetadata(metadata, categoryIdForItemId(itemId), itemId, targetCategoryId, newId);
  moveItemMetadata(metadata, itemId, newId);
  upsertItemMetadata(metadata, newId, lastVisit, tags, emoji);
  writeMetadata(root, metadata);
  return newId;
}

std::optional<QString> NavigationModuleStorage::toggleItemFavorite(const QString& root, const QString& itemId) {
  const std::optional<QString> path = pathOf(root, itemId, 4);
  if (!path || kindOf(*path) != Kind::file) return std::nullopt;
  // The star, address and description are taken from the link's file, so an empty map is enough.
  // The toggle neither reads nor writes the metadata file, and a damaged one does not block it.
  const std::optional<NavItem> current = readItem(*path, itemId, Json::object());
  if (!current) return std::nullopt;
  writeItemFile(*path, current->description, !current->favorite, current->url);
  return itemId;
}

std::optional<QString> NavigationModuleStorage::duplicateItem(const QString& root, const QString& itemId) {
  const std::optional<QString> path = pathOf(root, itemId, 4);
  if (!path || kindOf(*path) != Kind::file) return std::nullopt;
  Json metadata = metadataForChange(root);
  const QString dir = PathUtils::parentOf(*path);
  const QString title = fileStem(lastPathSegment(*path));
  // "Docs.txt" is copied to "Docs Copy.txt", or to another free name when that one is taken. The
  // icon's copy takes its name from the result, which keeps the two paired.
  const QString file = StorageFs::nextAvailableName(
      dir, StorageFs::sanitizeFileSystemName(title + QStringLiteral(" Copy")) + QStringLiteral(".txt"), false);
  const QString copy = PathUtils::join(dir, file);
  copyRegularFile(*path, copy);
  const QString icon = itemIconPathFor(*path);
  if (kindOf(icon) == Kind::file) copyRegularFile(icon, itemIconPathFor(copy));
  const QString categoryId = categoryIdForItemId(itemId);
  const QString copyId = categoryId + u'/' + file;
  const Json source = entryOf(metadata, "items", itemId);
  const QString emoji = entryText(source, "emoji");
  appendCategoryToOrder(metadata, categoryId);
  appendItemToCategoryOrder(metadata, categoryId, copyId);
  upsertItemMetadata(metadata, copyId, QString(), entryTextList(source, "tags"),
                     emoji.isEmpty() ? std::nullopt : std::optional<QString>(emoji));
  writeMetadata(root, metadata);
  return copyId;
}

void NavigationModuleStorage::updateItemLastVisit(const QString& root, const QString& itemId,
                                                  const QString& lastVisit, const QStringList& tags) {
  if (!isSafeId(itemId)) return;
  Json metadata = metadataForChange(root);
  // The emoji is read back and passed on because the upsert takes the whole set of values and the
  // caller gives only the visit and the tags.
  const QString emoji = entryText(entryOf(metadata, "items", itemId), "emoji").trimmed();
  upsertItemMetadata(metadata, itemId, lastVisit, tags,
                     emoji.isEmpty() ? std::nullopt : std::optional<QString>(emoji));
  writeMetadata(root, metadata);
}

void NavigationModuleStorage::moveItem(const QString& root, const QString& categoryId, const QString& itemId,
                                       int delta) {
  if (delta == 0 || !pathOf(root, categoryId, 3)) return;
  Json metadata = metadataForChange(root);
  // The order is normalised against the folder first, so the positions count from the same list
  // that is then stored whole. As in moveCategory, a target outside the list changes nothing.
  QStringList order = normalizedItemOrderForCategory(metadata, root, categoryId);
  const qsizetype at = order.indexOf(itemId);
  const qsizetype target = at + delta;
  if (at < 0 || target < 0 || target >= order.size()) return;
  order.move(at, target);
  setCategoryItemOrder(metadata, categoryId, order);
  writeMetadata(root, metadata);
}

void NavigationModuleStorage::deleteItem(const QString& root, const QString& itemId) {
  const std::optional<QString> path = pathOf(root, itemId, 4);
  if (!path) return;
  Json metadata = metadataForChange(root);
  // A folder that happens to carry a link's name is not a link: it stays.
  if (kindOf(*path) != Kind::folder) removeEntry(*path);
  const QString icon = itemIconPathFor(*path);
  // The kind may also be missing or a link here: anything but a folder is handed to removeEntry,
  // which deletes a link and not its target.
  if (kindOf(icon) != Kind::folder) removeEntry(icon);
  removeItemFromCategoryOrder(metadata, categoryIdForItemId(itemId), itemId);
  removeItemMetadata(metadata, itemId);
  writeMetadata(root, metadata);
}

bool NavigationModuleStorage::writeIcon(const QString& root, const QString& itemId, const QByteArray& bytes) {
  const std::optional<QString> path = pathOf(root, itemId, 4);
  // The link may have been renamed or deleted while its icon was downloading; without this test an
  // icon would be left with no link. Empty bytes are refused so that they do not replace an
  // existing icon.
  if (!path || kindOf(*path) != Kind::file || bytes.isEmpty()) return false;
  StorageFs::writeBytesFile(itemIconPathFor(*path), bytes);
  return true;
}

bool NavigationModuleStorage::startMetadataAnew(const QString& root) {
  const NavigationMetadataRead read = readMetadataLeniently(root);
  // Starting anew needs a real problem and a file that can be set aside. One that could not be
  // read for another reason is left alone, since its content could not be kept.
  if (read.problem.isEmpty() || !(read.copyable || read.tooLarge)) return false;
  if (read.tooLarge) {
    StorageFs::moveAsideTooLarge(metadataFile(root));
  } else {
    StorageFs::keepAside(metadataFile(root));
  }
  // This must follow the step that sets the old file aside, as it writes to the same path. The
  // values that could still be read are carried over, so only the unreadable ones are lost from
  // the new file.
  writeMetadata(root, read.metadata);
  return true;
}
