// The navigator's paths, its link files and the reader that turns the tree and the metadata
// into spaces and categories.
#include <QDir>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/ensure_folder.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"
#include "features/navigation/infrastructure/navigation_storage_internal.h"

using namespace navigation_detail;

namespace {

// A missing folder gives an empty list, while a path that is there but cannot be listed throws.
// The difference matters to callers: a tree without permission must not look like an empty one.
QStringList listEntries(const QString& folder, QDir::Filters kind) {
  const QFileInfo info(folder);
  if (!info.exists()) {
    return {};
  }
  // QDir answers an unreadable folder with an empty list and no error, so the check has to come
  // first. The error code is picked by cause: EACCES for a folder without read or search
  // permission, ENOTDIR for anything that is no folder.
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
    throw FileSystemError(QStringLiteral("list folder"), folder, info.isDir() ? EACCES : ENOTDIR);
  }
  QStringList names = QDir(folder).entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  if (kind == QDir::Dirs) {
    // QDir::System lists FIFOs, sockets and devices as well: a FIFO in the place of "meta.json"
    // is no space, and listing it as a folder would fail the whole tree.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&folder](const QString& name) { return !QFileInfo(PathUtils::join(folder, name)).isDir(); }),
                names.end());
  }
  return names;
}

// Strict decoding: one invalid sequence rejects the whole text, so no replacement characters reach
// the caller. Stateless makes a sequence cut off at the end an error as well, instead of leaving
// it pending for a next call.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() is lazy and does its work on conversion to QString, so hasError() means something
  // only after this line.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// lstat looks at the entry itself, where stat would follow the link and report its target. A path
// that cannot be examined counts as no link.
bool isLink(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A linked folder may lead out of the data root: it is never read or written through.
bool skipLinkedFolder(const QString& path) {
  if (!isLink(path)) return false;
  DiagnosticLog::error(QStringLiteral("navigation.read"), path + QStringLiteral(": linked folder, skipped"));
  return true;
}

// Walks two levels below the navigator's root, first the spaces and then their categories, then
// fills in the links, sorts, and derives the spaces last. Ids are built from folder names: the
// folder "docs" in the space "work" becomes "navigation/work/docs".
NavigationSnapshot assemble(const QString& root, const Json& metadata) {
  const QString navRoot = NavigationModuleStorage::navigationRootPath(root);
  std::vector<NavCategory> categories;
  // Paired with categories by index, so both lists grow together. Sorting the categories breaks
  // the pairing, which is why it waits until the link files are read.
  QStringList folders;  // of each category
  // Spaces whose folder is a link. None of their categories are read, but the metadata may still
  // name such a space, so its id is kept here to take it out of the snapshot at the end.
  QStringList linkedSpaces;
  for (const QString& space : listFolders(navRoot)) {
    const QString spaceDir = PathUtils::join(navRoot, space);
    if (skipLinkedFolder(spaceDir)) {
      linkedSpaces.append(QStringLiteral("navigation/") + space);
      continue;
    }
    for (const QString& name : listFolders(spaceDir)) {
      if (skipLinkedFolder(PathUtils::join(spaceDir, name))) continue;
      NavCategory category;
      category.id = QStringLiteral("navigation/") + space + u'/' + name;
      category.name = name;
      category.description = entryText(entryOf(metadata, "categories", category.id), "description").trimmed();
      categories.push_back(std::move(category));
      folders.append(PathUtils::join(spaceDir, name));
    }
  }
  // The link files are most of the tree: the categories read them side by side.
  runSideBySide(categories.size(), [&](std::size_t at) {
    // Each job writes only its own slot, and the vector does not grow while the jobs run, so the
    // reference stays valid. The metadata is shared between the jobs and only read.
    NavCategory& category = categories[at];
    const QString& dir = folders[static_cast<qsizetype>(at)];
    std::vector<NavItem> items;
    for (const QString& file : listFiles(dir)) {
      if (!NavigationModuleStorage::isNavigationItemFile(file)) continue;
      if (std::optional<NavItem> item =
              NavigationModuleStorage::readItem(PathUtils::join(dir, file), category.id + u'/' + file, metadata)) {
        items.push_back(std::move(*item));
      }
    }
    // The order lists the folder once more. A file that turned up in between is then in the order
    // without an item, which the sort passes over.
    category.items = NavigationModuleStorage::sortItemsForCategory(
        items, NavigationModuleStorage::normalizedItemOrderForCategory(metadata, root, category.id));
  });
  const QStringList order = NavigationModuleStorage::normalizedCategoryOrder(metadata, root);
  // Categories with a saved place come first in that order, the others follow by name without
  // regard to case. With the order holding only B, the categories a, B, c become B, a, c. Being
  // stable, the sort keeps folder order for equal names, such as the same name in two spaces.
  std::stable_sort(categories.begin(), categories.end(), [&order](const NavCategory& a, const NavCategory& b) {
    const qsizetype ia = order.indexOf(a.id);
    const qsizetype ib = order.indexOf(b.id);
    if (ia >= 0 || ib >= 0) {
      if (ia < 0) return false;
      if (ib < 0) return true;
      return ia < ib;
    }
    return a.name.toLower() < b.name.toLower();
  });
  // This pass only fills the log: normalizedSpaces skips the same ids without a word.
  for (const QString& id : NavigationModuleStorage::normalizedSpaceOrder(metadata)) {
    if (!NavigationModuleStorage::isSpaceId(id)) {
      DiagnosticLog::error(QStringLiteral("navigation.read"), id + QStringLiteral(": unsafe space id, skipped"));
    }
  }
  NavigationSnapshot snapshot;
  // Has to run before the categories are moved into the snapshot below.
  snapshot.spaces = NavigationModuleStorage::normalizedSpaces(metadata, categories);
  // The default space stays (it is where new categories go); only its linked folder is left out.
  std::erase_if(snapshot.spaces, [&linkedSpaces](const NavSpace& space) {
    return space.id != NavSpace::defaultId() && linkedSpaces.contains(space.id);
  });
  snapshot.categories = std::move(categories);
  return snapshot;
}

}  // namespace

namespace navigation_detail {

QStringList listFolders(const QString& folder) { return listEntries(folder, QDir::Dirs); }

QStringList listFiles(const QString& folder) { return listEntries(folder, QDir::Files); }

// Deletes a file, a link or a whole folder. Because of lstat, a link is removed itself and its
// target is left alone. An entry that is already gone counts as deleted; any other failure throws,
// and what was removed up to then stays removed.
void removeEntry(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0) {
    if (errno == ENOENT) return;
    throw FileSystemError(QStringLiteral("delete"), path, errno);
  }
  if (S_ISDIR(info.st_mode)) {
    // Hidden and special entries are listed too, since rmdir refuses a folder that still holds
    // anything.
    const QStringList children =
        QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& child : children) removeEntry(PathUtils::join(path, child));
    if (::rmdir(native.constData()) != 0 && errno != ENOENT) {
      throw FileSystemError(QStringLiteral("delete folder"), path, errno);
    }
    return;
  }
  if (::unlink(native.constData()) != 0 && errno != ENOENT) {
    throw FileSystemError(QStringLiteral("delete"), path, errno);
  }
}

}  // namespace navigation_detail

// ---- paths ------------------------------------------------------------------------------------------

QString NavigationModuleStorage::lastPathSegment(const QString& path) {
  // Falls back to the whole path when no name can be taken from it, so only an empty path gives an
  // empty answer.
  const QString segment = StorageFs::entityName(path);
  return segment.isEmpty() ? path : segment;
}

QString NavigationModuleStorage::fileStem(const QString& name) {
  return name.left(name.size() - StorageFs::extensionOf(name).size());
}

// The icon lies beside the link file and shares its stem. Only the last slash is looked at, so
// this works for full paths and for ids, and a bare file name gives a bare icon name.
QString NavigationModuleStorage::itemIconPathFor(const QString& itemFile) {
  const qsizetype slash = itemFile.lastIndexOf(u'/');
  const QString folder = slash >= 0 ? itemFile.left(slash + 1) : QString();
  const QString name = slash >= 0 ? itemFile.mid(slash + 1) : itemFile;
  return folder + fileStem(name) + QStringLiteral(".icon.png");
}

// Ignores case, so "A.TXT" counts. Icons stored beside the links end in ".png" and are passed
// over.
bool NavigationModuleStorage::isNavigationItemFile(const QString& path) {
  return path.toLower().endsWith(QStringLiteral(".txt"));
}

// Apart from the default space, a space id is its folder path relative to the data root. The
// default id is no path, so it is mapped to a folder, and so is a blank id.
QString NavigationModuleStorage::spaceDirectoryRelativePath(const QString& spaceId) {
  const QString id = slashed(spaceId).trimmed();
  return id.isEmpty() || id == NavSpace::defaultId() ? defaultSpaceDirectory() : id;
}

// The default space may lie in either of two folders. The preferred one wins if it exists, then
// the legacy one; with neither on disk the preferred path is answered, so a new folder gets the
// preferred name.
QString NavigationModuleStorage::spaceDirectoryPath(const QString& root, const QString& spaceId) {
  if (spaceId == NavSpace::defaultId()) {
    const QString preferred = PathUtils::join(root, defaultSpaceDirectory());
    if (QFileInfo(preferred).isDir()) return preferred;
    const QString legacy = PathUtils::join(root, legacyDefaultSpaceDirectory());
    if (QFileInfo(legacy).isDir()) return legacy;
    return preferred;
  }
  return PathUtils::join(root, spaceDirectoryRelativePath(spaceId));
}

// Judges by the folder path alone, without the metadata. "navigation/work/docs" has three segments
// and gives "navigation/work"; two segments or fewer give the default space. Both folder names of
// the default space are turned into its id, so callers need not know which one is on disk.
QString NavigationModuleStorage::spaceIdForCategoryPath(const QString& categoryId) {
  QStringList segments = slashed(categoryId).split(u'/', Qt::SkipEmptyParts);
  if (segments.size() <= 2) return NavSpace::defaultId();
  segments.removeLast();
  const QString id = segments.join(u'/');
  return id == defaultSpaceDirectory() || id == legacyDefaultSpaceDirectory() ? NavSpace::defaultId() : id;
}

// The metadata goes before the folder: a category may be listed in a space other than the one its
// folder lies in. The first space found to list it wins, and the path decides only when none does.
QString NavigationModuleStorage::spaceIdForCategory(const Json& metadata, const QString& categoryId) {
  const Json& spaces = mapOrEmpty(metadata, "spaces");
  for (auto it = spaces.begin(); it != spaces.end(); ++it) {
    const Json* ids = jsonField(*it, "categoryIds");
    if (ids == nullptr || !ids->is_array()) continue;
    for (const Json& element : *ids) {
      if (element.is_string() && fromJsonString(element) == categoryId) return QString::fromStdString(it.key());
    }
  }
  return spaceIdForCategoryPath(categoryId);
}

// Cuts the last segment: "navigation/work/docs/a.txt" belongs to "navigation/work/docs". An id
// without a slash comes back unchanged.
QString NavigationModuleStorage::categoryIdForItemId(const QString& itemId) {
  const QString id = slashed(itemId);
  const qsizetype slash = id.lastIndexOf(u'/');
  return slash < 0 ? id : id.left(slash);
}

// Besides the default id, an id needs "navigation" as its first segment and at least one more
// after it. Empty, "." and ".." segments are refused, so neither "navigation//x" nor
// "navigation/../x" passes, and a backslash is refused anywhere.
bool NavigationModuleStorage::isSafeId(const QString& id) {
  if (id == NavSpace::defaultId()) return true;
  if (id.contains(u'\\')) return false;
  const QStringList segments = id.split(u'/');
  if (segments.size() < 2 || segments.first() != QLatin1String("navigation")) return false;
  for (const QString& segment : segments) {
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return false;
  }
  return true;
}

// Exactly one slash: "navigation/work" is a space, "navigation/work/docs" is not.
bool NavigationModuleStorage::isSpaceId(const QString& id) {
  return id == NavSpace::defaultId() || (isSafeId(id) && id.count(u'/') == 1);
}

// Turns an id into a full path, or none when the id breaks the rules of isSafeId, leads through
// something that is no real folder, or falls outside the navigator's root.
std::optional<QString> NavigationModuleStorage::safePathForId(const QString& root, const QString& id, bool forRemoval) {
  if (!isSafeId(id)) return std::nullopt;
  const QString relative = id == NavSpace::defaultId()
                               ? StorageFs::relativePathFromRoot(root, spaceDirectoryPath(root, id))
                               : id;
  // Every folder between the navigator's root and the entry is a real folder, and so is a space
  // or category folder itself unless it is only to be removed: nothing is written through a link.
  const QStringList segments = relative.split(u'/');
  // Counts the leading segments that must be real folders. For "navigation/work/docs" it is 3, so
  // "work" and "docs" are both checked; for removal it is 2 and only "work" is, which lets a
  // linked category be removed as a link. A link file has four segments, so its two folders are
  // checked and the file itself is not.
  const qsizetype folders = segments.size() <= 3 && !forRemoval ? segments.size() : segments.size() - 1;
  QString path = navigationRootPath(root);
  // Starts at 1 because segment 0 is the navigator's root, which path already holds.
  for (qsizetype i = 1; i < folders; ++i) {
    path = PathUtils::join(path, segments[i]);
    struct stat info {};
    // A folder that does not exist yet passes, since the path may be asked for in order to create
    // it.
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode)) return std::nullopt;
  }
  const QString full = PathUtils::join(root, relative);
  // The root itself is refused as well, so no id can stand for the whole tree.
  if (!PathUtils::isInside(navigationRootPath(root), full) || full == navigationRootPath(root)) return std::nullopt;
  return full;
}

// ---- link files -------------------------------------------------------------------------------------

QString NavigationModuleStorage::itemFileText(const QString& description, bool favorite, const QString& url) {
  // One "key: value" line each, closed by "---", then the description. The favorite line is
  // written only when true, because parseItemContent reads a missing one as false.
  QString text = QStringLiteral("url: ") + url.trimmed() + u'\n';
  if (favorite) text += QStringLiteral("favorite: true\n");
  text += QStringLiteral("---\n");
  // Blank lines at either end of a description do not survive being written.
  const QString body = description.trimmed();
  if (!body.isEmpty()) text += body + u'\n';
  return text;
}

void NavigationModuleStorage::writeItemFile(const QString& file, const QString& description, bool favorite,
                                            const QString& url) {
  StorageFs::writeTextFile(file, itemFileText(description, favorite, url));
}

// The counterpart of itemFileText, but forgiving: line ends may be CRLF, keys may be in any case,
// and unknown keys do no harm. When a key occurs twice the later line wins. Without a "---" line
// the header still counts and the description stays empty.
NavigationParsedItemContent NavigationModuleStorage::parseItemContent(const QString& text) {
  const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
  QHash<QString, QString> header;
  qsizetype index = 0;
  bool separated = false;
  for (; index < lines.size(); ++index) {
    QString line = lines[index];
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    if (line.trimmed() == QLatin1String("---")) {
      separated = true;
      // Steps past the separator so that the description starts on the next line. Only the first
      // "---" separates; later ones are part of the description.
      ++index;
      break;
    }
    // Splits at the first colon only, so a url keeps the colons of its own.
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) continue;
    const QString key = line.left(colon).trimmed().toLower();
    if (key.isEmpty()) continue;
    header.insert(key, line.mid(colon + 1).trimmed());
  }
  NavigationParsedItemContent content;
  content.url = header.value(QStringLiteral("url"));
  content.favorite = header.value(QStringLiteral("favorite")).toLower() == QLatin1String("true");
  if (separated) content.description = lines.mid(index).join(u'\n').trimmed();
  return content;
}

// Puts one link together from two sources: the url, favorite mark and description come from the
// file, the last visit, tags and emoji from the metadata entry under its id. The title is the file
// name without its extension.
std::optional<NavItem> NavigationModuleStorage::readItem(const QString& file, const QString& relativePath,
                                                         const Json& metadata) {
  try {
    const StorageFs::FileRead read = StorageFs::readRegularFile(file);
    if (!read.ok()) {
      // A missing file is not logged, as it may have been deleted after the folder was listed.
      if (read.status != StorageFs::FileRead::Status::missing) {
        DiagnosticLog::error(QStringLiteral("navigation.item"),
                             QStringLiteral("link file skipped: ") + read.problem(file));
      }
      return std::nullopt;
    }
    const std::optional<QString> text = decodeUtf8(read.bytes);
    if (!text) {
      DiagnosticLog::error(QStringLiteral("navigation.item"),
                           QStringLiteral("link file skipped: ") + file + QStringLiteral(": not UTF-8 text"));
      return std::nullopt;
    }
    const NavigationParsedItemContent content = parseItemContent(*text);
    // A text file without a url is no link and is left out quietly.
    if (content.url.isEmpty()) return std::nullopt;
    const Json& entry = entryOf(metadata, "items", relativePath);
    NavItem item;
    item.id = relativePath;
    item.title = fileStem(lastPathSegment(relativePath));
    item.url = content.url;
    item.description = content.description;
    item.favorite = content.favorite;
    item.lastVisit = entryText(entry, "lastVisit").trimmed();
    // Absent or null tags mean none. A value that is no list, or a tag that is no string, gives no
    // item at all.
    if (const Json* tags = jsonField(entry, "tags"); tags && !tags->is_null()) {
      if (!tags->is_array()) return std::nullopt;
      for (const Json& tag : *tags) {
        if (!tag.is_string()) return std::nullopt;
        item.tags.append(fromJsonString(tag));
      }
    }
    const QString emoji = entryText(entry, "emoji").trimmed();
    if (!emoji.isEmpty()) item.emoji = emoji;
    const QString icon = itemIconPathFor(file);
    if (QFileInfo::exists(icon)) item.iconPath = icon;
    return item;
  } catch (const std::exception&) {
    // A link that fails to read is left out by itself; an exception passing on from here would end
    // the job reading the whole category.
    return std::nullopt;
  }
}

// ---- reading ----------------------------------------------------------------------------------------

QStringList NavigationModuleStorage::normalizedItemOrderForCategory(const Json& metadata, const QString& root,
                                                                    const QString& categoryId) {
  // The saved order comes first, then the link files it does not mention, by name: saved b with
  // files a, b, c gives b, a, c. Saved ids whose file is gone stay in the list, so a caller must
  // not take each id for an existing link.
  QStringList order = distinctNonBlank(entryTextList(entryOf(metadata, "categories", categoryId), "itemOrder"));
  const QString dir = PathUtils::join(root, categoryId);
  if (QFileInfo(dir).isDir()) {
    for (const QString& file : listFiles(dir)) {
      const QString id = categoryId + u'/' + file;
      if (isNavigationItemFile(file) && !order.contains(id)) order.append(id);
    }
  }
  return order;
}

// Items named in the order come first, the rest follow as sortNavItems puts them. The order must
// hold no id twice, or its item would appear twice; normalizedItemOrderForCategory sees to that.
std::vector<NavItem> NavigationModuleStorage::sortItemsForCategory(const std::vector<NavItem>& items,
                                                                   const QStringList& order) {
  if (order.isEmpty()) return sortNavItems(items);
  std::vector<NavItem> listed;
  std::vector<NavItem> rest;
  for (const QString& id : order) {
    for (const NavItem& item : items) {
      if (item.id == id) {
        listed.push_back(item);
        break;
      }
    }
  }
  for (const NavItem& item : items) {
    if (!order.contains(item.id)) rest.push_back(item);
  }
  for (NavItem& item : sortNavItems(rest)) listed.push_back(std::move(item));
  return listed;
}

// The ids saved for the space come first, in their order, then the categories that
// spaceIdForCategory puts there. Saved ids without a folder are still included; normalizedSpaces
// filters them.
QStringList NavigationModuleStorage::normalizedCategoryIdsForSpace(const Json& metadata,
                                                                   const std::vector<NavCategory>& categories,
                                                                   const QString& spaceId) {
  QStringList ids = distinctNonBlank(entryTextList(entryOf(metadata, "spaces", spaceId), "categoryIds"));
  for (const NavCategory& category : categories) {
    if (!ids.contains(category.id) && spaceIdForCategory(metadata, category.id) == spaceId) ids.append(category.id);
  }
  return ids;
}

// Works in three passes: the spaces the metadata names, then those implied by category folders,
// then a home for categories that neither pass placed. The result is never empty.
std::vector<NavSpace> NavigationModuleStorage::normalizedSpaces(const Json& metadata,
                                                                const std::vector<NavCategory>& categories) {
  QStringList known;
  for (const NavCategory& category : categories) known.append(category.id);
  QSet<QString> assigned;
  std::vector<NavSpace> spaces;
  const auto hasSpace = [&spaces](const QString& id) {
    return std::any_of(spaces.begin(), spaces.end(), [&id](const NavSpace& space) { return space.id == id; });
  };
  for (const QString& id : normalizedSpaceOrder(metadata)) {
    if (!isSpaceId(id)) continue;
    const Json& entry = entryOf(metadata, "spaces", id);
    const bool isDefault = id == NavSpace::defaultId();
    // The default space has a fixed name whatever the metadata says. Another space without a name
    // is dropped here, but may come back below under its folder name if it holds categories.
    const QString name = isDefault ? QStringLiteral("默认") : entryText(entry, "name").trimmed();
    if (name.isEmpty() || hasSpace(id)) continue;
    NavSpace space;
    space.id = id;
    space.name = name;
    space.description = entryText(entry, "description").trimmed();
    for (const QString& categoryId : normalizedCategoryIdsForSpace(metadata, categories, id)) {
      // The metadata may still list categories whose folder is gone; only those found on disk are
      // kept.
      if (known.contains(categoryId)) {
        space.categoryIds.append(categoryId);
        assigned.insert(categoryId);
      }
    }
    spaces.push_back(std::move(space));
  }
  QStringList implied;
  // Folders made outside the program have no metadata entry, so their space is derived from the
  // category paths.
  for (const NavCategory& category : categories) {
    const QString id = spaceIdForCategoryPath(category.id);
    if (!implied.contains(id)) implied.append(id);
  }
  for (const QString& id : implied) {
    if (hasSpace(id)) continue;
    NavSpace space;
    space.id = id;
    if (id == NavSpace::defaultId()) {
      space = NavSpace::defaultSpace({});
    } else {
      space.name = lastPathSegment(id);
    }
    for (const NavCategory& category : categories) {
      if (spaceIdForCategoryPath(category.id) == id) {
        space.categoryIds.append(category.id);
        assigned.insert(category.id);
      }
    }
    spaces.push_back(std::move(space));
  }
  QStringList leftovers;
  // A category can end up unplaced when the metadata gives it to a space that was dropped for lack
  // of a name, while the space of its folder is already listed.
  for (const QString& id : known) {
    if (!assigned.contains(id)) leftovers.append(id);
  }
  // Reached only when there are no categories either, as each category implies a space. The page
  // still gets a default space to show.
  if (spaces.empty()) return {NavSpace::defaultSpace(known)};
  if (leftovers.isEmpty()) return spaces;
  for (NavSpace& space : spaces) {
    if (space.id == NavSpace::defaultId()) {
      QStringList ids = space.categoryIds;
      for (const QString& id : leftovers) {
        if (!ids.contains(id)) ids.append(id);
      }
      space = space.copyWith(ids);
      return spaces;
    }
  }
  // The default space was not among those found, so one is added at the end to hold the leftovers.
  spaces.push_back(NavSpace::defaultSpace(leftovers));
  return spaces;
}

// Makes sure the root folder exists, reads the metadata and builds the tree from both. Damaged
// metadata does not stop the reading: the problem is logged and travels in the snapshot, so that
// the page can show it.
NavigationSnapshot NavigationModuleStorage::read(const QString& root) {
  ensureFolder(navigationRootPath(root));
  const NavigationMetadataRead metadata = readMetadataLeniently(root);
  QString problem = metadata.problem;
  if (!problem.isEmpty()) {
    // The file stays as it is (and a copy beside it); the tree is shown with what could be read.
    if (metadata.copyable) {
      try {
        problem += QStringLiteral("; a copy is kept as ") + StorageFs::keepAside(metadataFile(root));
      } catch (const std::exception&) {
        // The file itself is never touched, so a failed copy loses nothing.
      }
    }
    DiagnosticLog::error(QStringLiteral("navigation.meta.damaged"), problem);
  }
  NavigationSnapshot snapshot = assemble(root, metadata.metadata);
  snapshot.metadataProblem = problem;
  // Starting anew is offered only for metadata with a problem, and then only if the file could be
  // copied or is too large.
  snapshot.metadataStartable = !problem.isEmpty() && (metadata.copyable || metadata.tooLarge);
  return snapshot;
}
