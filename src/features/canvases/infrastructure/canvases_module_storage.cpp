/*
 * Keeps canvases as files: a folder per space, a scene file with a sidecar per canvas, and meta
 * files for names and order. Reading scans the folders and builds the spaces without their scenes;
 * writing scans again, matches by id, then removes, renames and creates until the disk agrees with
 * the list. Both share a per-tree memory of the ids and scene digests this process has met,
 * guarded by one mutex. The ids decide what a write may delete, and the digests reveal scenes
 * changed by another program. Read a tree before writing it, or dropped entries stay on disk.
 */
#include "features/canvases/infrastructure/canvases_module_storage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <cstdio>

#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/sidecar_path.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "base/clock.h"
#include "base/date_time.h"
#include "base/json_shape.h"

namespace {

const QString kFolder = QStringLiteral("canvases");
const QString kMetaFile = QStringLiteral("meta.json");
const QString kSceneSuffix = QStringLiteral(".excalidraw");
constexpr qint64 kSceneSizeLimit = CanvasesModuleStorage::kSceneSizeLimit;
// A scene without a count in its sidecar is counted at the list's read only when this small.
constexpr qint64 kCountReadLimit = qint64(1) * 1024 * 1024;

// Scene files are compared and hashed in exactly this form, so another indent would make the next
// save of an unchanged scene rewrite its file.
std::string prettyJson(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

// What this process read or wrote of one tree.
struct TreeKnowledge {
  // Ids met by a read or a write. An entry missing from a list to be written is deleted from disk
  // only when its id is here, so a folder or scene added by another program since the last read
  // survives.
  QSet<QString> spaceIds;
  QSet<QString> canvasIds;
  // Absolute scene path -> what the file held when this process last read or wrote it.
  QHash<QString, QByteArray> sceneDigests;
};

// Recursive because read() holds it while it calls write() and then itself.
std::recursive_mutex& knowledgeMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Creates an empty entry at first use. The reference holds only until another tree is added to the
// hash, so it is taken under the mutex and not kept beyond it.
TreeKnowledge& knowledgeOf(const QString& canvasesFolder) {
  static QHash<QString, TreeKnowledge> trees;
  return trees[canvasesFolder];
}

// Absolute, because it serves both as the key of the tree's knowledge and as the boundary that
// scene paths are checked against.
QString canvasesFolderOf(const QString& root) {
  return QFileInfo(PathUtils::join(root, kFolder)).absoluteFilePath();
}

// A canvas as found on disk, before it is matched with the state by id.
struct CanvasNode {
  QString id;
  QString file;  // absolute scene file path
  Json meta;     // its sidecar, read
};

struct SpaceNode {
  QString id;
  QString folder;  // absolute
  Json meta;
  std::vector<CanvasNode> canvases;
};

// A meta file or sidecar: missing, blank or damaged reads as an empty object (a damaged one
// is kept aside first, so the next write cannot lose its bytes).
Json readMeta(const QString& file) {
  StorageFs::JsonRead read = StorageFs::readJsonKeepingDamaged(file);
  if (!read.keptAsidePath.isEmpty()) {
    DiagnosticLog::error(QStringLiteral("canvases.corrupt"),
                         QStringLiteral("damaged file kept aside: ") + file + QStringLiteral(" -> ") + read.keptAsidePath);
  }
  // Valid JSON that is no object, such as an array, also counts as empty, so callers can look up
  // fields without checking the type.
  return read.value.is_object() ? read.value : Json::object();
}

// A text field, trimmed; a missing, blank or non-text value gives the fallback.
QString textOr(const Json& object, const char* key, const QString& fallback) {
  const Json* value = jsonField(object, key);
  if (value == nullptr || !value->is_string()) {
    return fallback;
  }
  const QString text = fromJsonString(*value).trimmed();
  return text.isEmpty() ? fallback : text;
}

// A missing key or a value that is no array gives an empty list; the callers then fall back to
// name order.
QStringList textList(const Json& object, const char* key) {
  QStringList list;
  const Json* value = jsonField(object, key);
  if (value != nullptr && value->is_array()) {
    for (const Json& entry : *value) {
      list.append(jsonTextForm(entry));
    }
  }
  return list;
}

// Directory entries one level deep, in listing order, links followed.
QFileInfoList entriesOf(const QString& folder, QDir::Filters filters) {
  return QDir(folder).entryInfoList(filters | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
}

// Takes stock of the tree on disk: folders, scene files and their sidecars, but no scene contents.
// A folder or file without a stored id is known by its path relative to the root, so one copied in
// by hand shows up at once. The next tree write stores that id, after which renaming no longer
// changes it.
std::vector<SpaceNode> scan(const QString& root) {
  const QString canvases = canvasesFolderOf(root);
  ensureFolder(canvases);
  std::vector<SpaceNode> spaces;
  for (const QFileInfo& dir : entriesOf(canvases, QDir::Dirs)) {
    SpaceNode space;
    space.folder = dir.absoluteFilePath();
    space.meta = readMeta(PathUtils::join(space.folder, kMetaFile));
    space.id = textOr(space.meta, "id", StorageFs::relativePathFromRoot(root, space.folder));
    for (const QFileInfo& file : entriesOf(space.folder, QDir::Files)) {
      if (!CanvasesModuleStorage::isCanvasSceneFile(file.fileName())) {
        continue;
      }
      CanvasNode canvas;
      canvas.file = file.absoluteFilePath();
      canvas.meta = readMeta(CanvasesModuleStorage::canvasMetaPath(canvas.file));
      canvas.id = textOr(canvas.meta, "id", StorageFs::relativePathFromRoot(root, canvas.file));
      space.canvases.push_back(std::move(canvas));
    }
    spaces.push_back(std::move(space));
  }
  return spaces;
}

// Compares code units and not by locale, so the order is the same on every machine.
bool byUtf16(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; }

// A short form of what a scene file holds now, to tell whether another program changed it.
QByteArray digestOf(const StorageFs::FileRead& read) {
  // A read file gives a 32-byte hash. The words for the other states have other lengths, so they
  // cannot be mistaken for one, and a file that appears or vanishes counts as changed. A too large
  // file is told by its size, as its content is not hashed.
  switch (read.status) {
    case StorageFs::FileRead::Status::read:
      return QCryptographicHash::hash(read.bytes, QCryptographicHash::Sha256);
    case StorageFs::FileRead::Status::missing:
      return QByteArrayLiteral("missing");
    case StorageFs::FileRead::Status::tooLarge:
      return QByteArrayLiteral("large:") + QByteArray::number(read.size);
    default:
      return QByteArrayLiteral("unreadable");
  }
}

// Valid JSON that is no object is no scene either, and is treated like text that does not parse.
std::optional<Json> parseScene(const QByteArray& bytes) {
  std::optional<Json> parsed = parseJson(bytes);
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  return parsed;
}

// A copy of bytes beside file as "<file><tag><yyyyMMdd-HHmmss>" (made unique); a copy already
// holding the same bytes is reused.
QString copyAside(const QString& file, const QByteArray& bytes, const QString& tag) {
  const QFileInfo info(file);
  for (const QFileInfo& copy : info.dir().entryInfoList({info.fileName() + tag + u'*'}, QDir::Files)) {
    // Sizes are compared first, so only copies of equal length are opened and read.
    if (copy.size() != bytes.size()) {
      continue;
    }
    QFile held(copy.absoluteFilePath());
    if (held.open(QIODevice::ReadOnly) && held.readAll() == bytes) {
      return copy.absoluteFilePath();
    }
  }
  const QString base = file + tag + currentLocalDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = base;
  // Copies made within the same second would share a name: the second gets "-2", the third "-3".
  for (int n = 2; StorageFs::entryExists(target); ++n) {
    target = base + u'-' + QString::number(n);
  }
  StorageFs::writeBytesFile(target, bytes);
  return target;
}

// Writes a scene file when its text changed and remembers what it holds. A file that exists
// but cannot be read is never replaced.
void writeScene(const QString& file, const Json& scene, TreeKnowledge& known) {
  const QByteArray bytes = QByteArray::fromStdString(prettyJson(scene));
  // A scene the next opening would refuse is not written: the file keeps its last good drawing.
  if (!ModuleFileGuard::withinLoadLimit(bytes.size(), kSceneSizeLimit)) {
    throw FileSystemError(QStringLiteral("write"), file, EFBIG);
  }
  const StorageFs::FileRead present = StorageFs::readRegularFile(file, kSceneSizeLimit);
  if (present.status == StorageFs::FileRead::Status::notRegular ||
      present.status == StorageFs::FileRead::Status::unreadable) {
    throw FileSystemError(QStringLiteral("replace"), file, present.osCode != 0 ? present.osCode : EINVAL);
  }
  // Equal bytes leave the file and its modification time untouched.
  if (!present.ok() || present.bytes != bytes) {
    StorageFs::writeBytesFile(file, bytes);
  }
  // Reached only when nothing was thrown, so a failed write keeps the older digest. Without this
  // line the program's own save would look like another program's change.
  known.sceneDigests.insert(file, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

// The list needs only the count: the sidecar's, else that of a small scene.
qint64 countWithoutScene(const CanvasNode& node) {
  // Read as a double so that 12 and 12.0 both give 12. With no count in the sidecar, a scene above
  // the limit or one that does not parse counts as 0.
  const Json* count = jsonField(node.meta, "elementCount");
  if (count != nullptr && count->is_number()) {
    return qint64(count->get<double>());
  }
  const StorageFs::FileRead read = StorageFs::readRegularFile(node.file, kCountReadLimit);
  const std::optional<Json> scene = read.ok() ? parseScene(read.bytes) : std::nullopt;
  return scene ? CanvasesModuleStorage::countElementsInScene(*scene) : 0;
}

// The name comes from the file name and not from the sidecar, so renaming the file outside the
// program renames the canvas. The scene stays unset, which keeps a list of many drawings light.
// Recording the id allows a later write to delete this canvas.
CanvasFile readCanvas(const QString& root, const CanvasNode& node, TreeKnowledge& known) {
  const QString fileName = QFileInfo(node.file).fileName();
  CanvasFile canvas;
  canvas.id = node.id;
  canvas.name = CanvasesModuleStorage::canvasNameFromFile(fileName);
  canvas.relativePath = StorageFs::relativePathFromRoot(root, node.file);
  canvas.fileName = fileName;
  canvas.updatedAt = textOr(node.meta, "updatedAt", currentTimestamp());
  canvas.lastOpenedAt = textOr(node.meta, "lastOpenedAt", QString());
  canvas.elementCount = countWithoutScene(node);
  known.canvasIds.insert(canvas.id);
  return canvas;
}

// The absolute scene file of a canvas, or empty when the path leaves the tree.
QString sceneFileOf(const QString& root, const QString& relativePath) {
  const QString relative = relativePath.trimmed();
  if (relative.isEmpty()) {
    return {};
  }
  const QString file = QFileInfo(PathUtils::join(root, relative)).absoluteFilePath();
  // Callers take the empty result as "no such canvas file". A path inside the tree without the
  // scene suffix is refused too, so meta files cannot be opened or overwritten as scenes.
  if (!PathUtils::isInside(canvasesFolderOf(root), file) || !CanvasesModuleStorage::isCanvasSceneFile(file)) {
    return {};
  }
  return file;
}

// Builds a space with its canvases in stored order, followed by those the order does not name,
// sorted by file name. With files A, B and C and a stored order of C, X, C the result is C, A, B:
// the unknown X and the repeated C are skipped. The canvasOrder returned is rebuilt from that
// result, so it names exactly the canvases present.
CanvasWorkspace readWorkspace(const QString& root, const SpaceNode& node, TreeKnowledge& known) {
  QHash<QString, const CanvasNode*> byId;
  for (const CanvasNode& canvas : node.canvases) {
    byId.insert(canvas.id, &canvas);
  }
  std::vector<const CanvasNode*> ordered;
  QSet<QString> named;
  for (const QString& raw : textList(node.meta, "canvasOrder")) {
    const QString id = raw.trimmed();
    if (id.isEmpty() || !byId.contains(id) || named.contains(id)) {
      continue;
    }
    named.insert(id);
    ordered.push_back(byId.value(id));
  }
  std::vector<const CanvasNode*> rest;
  for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
    if (!named.contains(it.key())) {
      rest.push_back(it.value());
    }
  }
  // A QHash iterates in no fixed order, so without this sort the unnamed canvases could change
  // places between runs.
  std::sort(rest.begin(), rest.end(), [](const CanvasNode* a, const CanvasNode* b) {
    return byUtf16(QFileInfo(a->file).fileName(), QFileInfo(b->file).fileName());
  });
  ordered.insert(ordered.end(), rest.begin(), rest.end());

  CanvasWorkspace space;
  space.id = node.id;
  space.name = textOr(node.meta, "name", QFileInfo(node.folder).fileName());
  space.description = textOr(node.meta, "description", QString());
  space.relativePath = StorageFs::relativePathFromRoot(root, node.folder);
  for (const CanvasNode* canvas : ordered) {
    space.canvases.push_back(readCanvas(root, *canvas, known));
    space.canvasOrder.append(space.canvases.back().id);
  }
  known.spaceIds.insert(space.id);
  return space;
}

// An unchanged file is not written again, so a tree write touches just the meta files that differ.
void writeJson(const QString& file, const Json& value) {
  StorageFs::writeJsonIfChanged(file, value, prettyJson);
}

// The file is built afresh and holds the order alone; other keys found in it are not carried over.
void writeModuleMeta(const QString& canvases, const QStringList& order) {
  Json meta = Json::object();
  meta["workspaceOrder"] = toJsonArray(order);
  writeJson(PathUtils::join(canvases, kMetaFile), meta);
}

// Removes a file, a missing one being no error; a link is removed itself, never followed.
void removeFile(const QString& file) {
  if (::remove(QFile::encodeName(file).constData()) != 0 && errno != ENOENT) {
    throw FileSystemError(QStringLiteral("delete file"), file, errno);
  }
}

// rename() silently replaces an existing target file, so the caller has to pick a free name first.
void renameEntry(const QString& from, const QString& to) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    throw FileSystemError(QStringLiteral("rename"), from, errno);
  }
}

// Makes the tree on disk match a complete list of spaces. The caller holds the knowledge mutex for
// the whole run, since the ids and digests are updated along the way.
class TreeWriter {
 public:
  TreeWriter(const QString& root, const std::vector<CanvasWorkspace>& spaces, TreeKnowledge& known)
      : root_(root), spaces_(spaces), known_(known), canvases_(canvasesFolderOf(root)) {}

  void run() {
    // Scanned afresh and matched by id, so folders and files renamed since the last read are still
    // found.
    std::vector<SpaceNode> nodes = scan(root_);
    QHash<QString, const SpaceNode*> byId;
    for (const SpaceNode& node : nodes) {
      byId.insert(node.id, &node);
    }
    QSet<QString> listed;
    for (const CanvasWorkspace& space : spaces_) {
      listed.insert(space.id);
    }
    // Removal comes before the syncing so that a dropped space's folder name can be free again for
    // a new or renamed one. With a and b known, c added from outside and only a listed, b is
    // removed and c stays.
    for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
      if (!listed.contains(it.key()) && known_.spaceIds.contains(it.key())) {
        removeSpace(*it.value());
        known_.spaceIds.remove(it.key());
      }
    }
    QStringList order;
    for (const CanvasWorkspace& space : spaces_) {
      syncWorkspace(space, listed.contains(space.id) ? byId.value(space.id) : nullptr);
      order.append(space.id);
    }
    // Written last: if a step before it throws, the old order file remains, and the next read
    // appends the spaces it does not name.
    writeModuleMeta(canvases_, order);
  }

 private:
  // Only what belongs to the space goes: its meta file, its scenes and their sidecars; the
  // folder itself only when nothing else is left in it.
  void removeSpace(const SpaceNode& node) {
    const QFileInfo folder(node.folder);
    if (!PathUtils::isInside(canvases_, node.folder) || node.folder == canvases_) {
      return;
    }
    // For a linked folder only the link goes; the scenes behind it belong to another place and are
    // kept.
    if (folder.isSymLink()) {
      removeFile(node.folder);
      return;
    }
    for (const CanvasNode& canvas : node.canvases) {
      removeCanvasFiles(canvas.file);
    }
    removeFile(PathUtils::join(node.folder, kMetaFile));
    // rmdir fails on a folder that still holds something. Its result is ignored on purpose, since
    // that is how other files in the folder are spared.
    QDir(canvases_).rmdir(folder.fileName());
  }

  void removeCanvasFiles(const QString& file) {
    removeFile(file);
    removeFile(CanvasesModuleStorage::canvasMetaPath(file));
    // A later canvas at the same path must not be compared with the deleted one's content.
    known_.sceneDigests.remove(file);
  }

  // Brings one space's folder in line with the state; node is its folder on disk, or null for a
  // new space. A linked folder keeps its own name and is written through the link, whatever the
  // space is called.
  void syncWorkspace(const CanvasWorkspace& space, const SpaceNode* node) {
    const QString present = node != nullptr && !QFileInfo(node->folder).isSymLink() ? node->folder : QString();
    const QString folder = node != nullptr && QFileInfo(node->folder).isSymLink()
                               ? node->folder
                               : StorageFs::ensureNamedDirectory(space.name, present, canvases_);
    known_.spaceIds.insert(space.id);

    QHash<QString, QString> files;  // canvas id -> scene file at its present name
    if (node != nullptr) {
      for (const CanvasNode& canvas : node->canvases) {
        // Joined with the folder as it is now, because the step above may have renamed it and the
        // scanned paths would then point nowhere.
        files.insert(canvas.id, PathUtils::join(folder, QFileInfo(canvas.file).fileName()));
      }
    }
    QSet<QString> wanted;
    QStringList ids;
    for (const CanvasFile& canvas : space.canvases) {
      wanted.insert(canvas.id);
      ids.append(canvas.id);
    }
    // Dropped canvases go before the others are synced, so a renamed canvas can take the name of
    // one deleted in the same write. As with spaces, an id this process has not met is left on
    // disk.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
      if (!wanted.contains(it.key()) && known_.canvasIds.contains(it.key())) {
        removeCanvasFiles(it.value());
        known_.canvasIds.remove(it.key());
      }
    }
    for (const CanvasFile& canvas : space.canvases) {
      syncCanvas(canvas, files.value(canvas.id), folder);
    }
    Json meta = Json::object();
    meta["id"] = toJson(space.id);
    meta["name"] = toJson(space.name);
    meta["description"] = toJson(space.description);
    // The stored order is repaired against the canvases being written, so it cannot name a deleted
    // canvas or omit a new one.
    meta["canvasOrder"] = toJsonArray(CanvasesModuleStorage::normalizedCanvasOrder(space.canvasOrder, ids));
    writeJson(PathUtils::join(folder, kMetaFile), meta);
  }

  // Gives one canvas its file name, then its scene if it has none, then its sidecar. present is
  // the scene file it has now, or empty for a new canvas.
  void syncCanvas(const CanvasFile& canvas, const QString& present, const QString& folder) {
    const QString presentName = present.isEmpty() ? QString() : QFileInfo(present).fileName();
    const QString name = StorageFs::nextAvailableName(
        folder, StorageFs::sanitizeFileSystemName(canvas.name) + kSceneSuffix, false, presentName);
    const QString target = PathUtils::join(folder, name);
    if (!present.isEmpty() && present != target) {
      // The scene and its sidecar are checked separately, since a file added by hand may have no
      // sidecar yet.
      if (QFileInfo::exists(present)) {
        renameEntry(present, target);
      }
      const QString presentMeta = CanvasesModuleStorage::canvasMetaPath(present);
      if (QFileInfo::exists(presentMeta)) {
        renameEntry(presentMeta, CanvasesModuleStorage::canvasMetaPath(target));
      }
      // The digest follows the file to its new name. Without it the next editor save would have
      // nothing to compare and could not notice another program's change.
      if (known_.sceneDigests.contains(present)) {
        known_.sceneDigests.insert(target, known_.sceneDigests.take(present));
      }
    } else {
      ensureFolder(folder);
    }
    // The scene file is the drawing's: only a canvas without one gets it written here.
    if (!StorageFs::entryExists(target)) {
      const Json scene = canvas.scene ? *canvas.scene : createEmptyCanvasScene(canvas.name);
      writeScene(target, CanvasesModuleStorage::normalizeScene(scene, canvas.name), known_);
    }
    writeJson(CanvasesModuleStorage::canvasMetaPath(target), CanvasesModuleStorage::canvasMetaJson(canvas));
    known_.canvasIds.insert(canvas.id);
  }

  // Borrowed, not copied: the root, the list and the knowledge must outlive run().
  const QString& root_;
  const std::vector<CanvasWorkspace>& spaces_;
  TreeKnowledge& known_;
  QString canvases_;
};

}  // namespace

std::vector<CanvasWorkspace> CanvasesModuleStorage::read(const QString& root,
                                                         const std::optional<std::vector<CanvasWorkspace>>& fallback) {
  const std::lock_guard lock(knowledgeMutex());
  const QString canvases = canvasesFolderOf(root);
  TreeKnowledge& known = knowledgeOf(canvases);
  const std::vector<SpaceNode> nodes = scan(root);
  if (nodes.empty()) {
    if (fallback && !fallback->empty()) {
      // Seeds an empty tree, then reads it back so the caller gets names and paths as they really
      // are on disk. The second read has no fallback, which ends the recursion after one step.
      write(root, *fallback);
      return read(root, std::nullopt);
    }
    writeModuleMeta(canvases, {});
    return {};
  }
  QHash<QString, const SpaceNode*> byId;
  for (const SpaceNode& node : nodes) {
    byId.insert(node.id, &node);
  }
  std::vector<const SpaceNode*> ordered;
  QSet<QString> named;
  // The stored order comes first and unnamed spaces follow by folder name, so a folder added by
  // hand appears at the end and is not hidden.
  for (const QString& id : textList(readMeta(PathUtils::join(canvases, kMetaFile)), "workspaceOrder")) {
    if (byId.contains(id) && !named.contains(id)) {
      named.insert(id);
      ordered.push_back(byId.value(id));
    }
  }
  std::vector<const SpaceNode*> rest;
  for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
    if (!named.contains(it.key())) {
      rest.push_back(it.value());
    }
  }
  std::sort(rest.begin(), rest.end(), [](const SpaceNode* a, const SpaceNode* b) {
    return byUtf16(QFileInfo(a->folder).fileName(), QFileInfo(b->folder).fileName());
  });
  ordered.insert(ordered.end(), rest.begin(), rest.end());
  std::vector<CanvasWorkspace> spaces;
  for (const SpaceNode* node : ordered) {
    spaces.push_back(readWorkspace(root, *node, known));
  }
  return spaces;
}

// The list must be complete: a space or canvas this process knows and the list lacks is deleted
// from disk.
void CanvasesModuleStorage::write(const QString& root, const std::vector<CanvasWorkspace>& workspaces) {
  const std::lock_guard lock(knowledgeMutex());
  TreeWriter(root, workspaces, knowledgeOf(canvasesFolderOf(root))).run();
}

// Returns the path of the copy made of another program's version, or an empty text when none was
// needed. A canvas whose file is gone is not created again, so a save arriving after a deletion
// does not bring it back.
QString CanvasesModuleStorage::writeCanvasFile(const QString& root, const CanvasFile& canvas, bool sceneFromEditor) {
  const QString file = sceneFileOf(root, canvas.relativePath);
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    return {};
  }
  const std::lock_guard lock(knowledgeMutex());
  TreeKnowledge& known = knowledgeOf(canvasesFolderOf(root));
  QString conflictCopy;
  // Without an editor scene only the sidecar is written, which is enough to record an opening
  // time.
  if (sceneFromEditor && canvas.scene) {
    const StorageFs::FileRead present = StorageFs::readRegularFile(file, kSceneSizeLimit);
    const auto digest = known.sceneDigests.constFind(file);
    // Compared before writeScene replaces the digest. If the scene was read with digest D1 and the
    // file now hashes to D2, the D2 bytes are copied aside and the editor's scene takes the file.
    // With no digest there is nothing to compare, so no conflict is reported.
    if (present.ok() && digest != known.sceneDigests.constEnd() && *digest != digestOf(present)) {
      conflictCopy = copyAside(file, present.bytes, QStringLiteral(".conflict-"));
      DiagnosticLog::error(QStringLiteral("canvases.write"),
                           QStringLiteral("scene changed by another program, kept aside: ") + conflictCopy);
    }
    writeScene(file, normalizeScene(canvas.sceneJson(), canvas.name), known);
  }
  // After the scene: if its write throws, the sidecar keeps the time and count of the drawing
  // still on disk.
  writeJson(canvasMetaPath(file), canvasMetaJson(canvas));
  return conflictCopy;
}

CanvasesModuleStorage::SceneRead CanvasesModuleStorage::readCanvasScene(const QString& root,
                                                                        const QString& relativePath,
                                                                        const QString& name) {
  SceneRead result;
  result.file = sceneFileOf(root, relativePath);
  // Set before anything can return early, so every outcome hands back a well-formed scene, an
  // empty one unless the file was read.
  result.scene = normalizeScene(Json::object(), name);
  if (result.file.isEmpty()) {
    return result;
  }
  const std::lock_guard lock(knowledgeMutex());
  TreeKnowledge& known = knowledgeOf(canvasesFolderOf(root));
  const StorageFs::FileRead read = StorageFs::readRegularFile(result.file, kSceneSizeLimit);
  // Remembered whatever the outcome, so a missing file that appears later counts as changed. A
  // damaged file's digest is stored too; its bytes are kept aside below, so the next save does not
  // report them as a conflict.
  known.sceneDigests.insert(result.file, digestOf(read));
  switch (read.status) {
    case StorageFs::FileRead::Status::missing:
      result.status = SceneRead::Status::missing;
      return result;
    case StorageFs::FileRead::Status::tooLarge:
      result.status = SceneRead::Status::tooLarge;
      DiagnosticLog::error(QStringLiteral("canvases.corrupt"), QStringLiteral("scene too large to open, kept as it is: ") +
                                                                   result.file);
      return result;
    case StorageFs::FileRead::Status::read:
      break;
    default:
      result.status = SceneRead::Status::unreadable;
      DiagnosticLog::error(QStringLiteral("canvases.corrupt"), read.problem(result.file));
      return result;
  }
  if (std::optional<Json> scene = parseScene(read.bytes)) {
    result.status = SceneRead::Status::read;
    result.scene = normalizeScene(*scene, name);
    return result;
  }
  result.status = SceneRead::Status::damaged;
  // The damaged file itself stays where it is. Opening it again reuses the same copy as long as
  // its bytes have not changed.
  result.keptAsidePath = copyAside(result.file, read.bytes, QStringLiteral(".corrupt-"));
  DiagnosticLog::error(QStringLiteral("canvases.corrupt"), QStringLiteral("scene file is no scene, kept aside: ") +
                                                               result.file + QStringLiteral(" -> ") + result.keptAsidePath);
  return result;
}

bool CanvasesModuleStorage::sceneChangedOnDisk(const QString& root, const QString& relativePath) {
  const QString file = sceneFileOf(root, relativePath);
  if (file.isEmpty()) {
    return false;
  }
  const std::lock_guard lock(knowledgeMutex());
  const TreeKnowledge& known = knowledgeOf(canvasesFolderOf(root));
  const auto digest = known.sceneDigests.constFind(file);
  // A scene this process has neither read nor written has no digest and counts as unchanged.
  return digest != known.sceneDigests.constEnd() &&
         *digest != digestOf(StorageFs::readRegularFile(file, kSceneSizeLimit));
}

// Throws when the source cannot be read or parsed, so a duplicate is never quietly created empty.
// The remembered digests are left alone, because the source has not been opened in an editor by
// this.
Json CanvasesModuleStorage::copySceneFromDisk(const QString& root, const QString& sourceRelativePath,
                                              const QString& name) {
  const QString file = sceneFileOf(root, sourceRelativePath);
  const StorageFs::FileRead read = StorageFs::readRegularFile(file, kSceneSizeLimit);
  if (!read.ok()) {
    // The error carries the size limit first, then the system's own code, and ENOENT when there is
    // neither.
    throw FileSystemError(QStringLiteral("read"), file,
                          read.status == StorageFs::FileRead::Status::tooLarge ? EFBIG
                          : read.osCode != 0                                   ? read.osCode
                                                                               : ENOENT);
  }
  std::optional<Json> scene = parseScene(read.bytes);
  if (!scene) {
    throw FileSystemError(QStringLiteral("read"), file, EINVAL);
  }
  return normalizeScene(*scene, name);
}

// Returns a copy with the fields an editor needs put in order; other keys stay as they are.
// Anything that is no object becomes an empty drawing, and the name is always the given one, so
// the scene follows a renamed canvas.
Json CanvasesModuleStorage::normalizeScene(const Json& scene, const QString& name) {
  Json normalized = scene.is_object() ? scene : Json::object();
  Json appState = Json::object();
  if (const Json* present = jsonField(normalized, "appState"); present != nullptr && present->is_object()) {
    appState = *present;
  }
  normalized["type"] = "excalidraw";
  const Json* version = jsonField(normalized, "version");
  if (version != nullptr && version->is_number()) {
    // A version such as 2.0 is stored as the whole number 2.
    normalized["version"] = qint64(version->get<double>());
  } else {
    normalized["version"] = 2;
  }
  const Json* source = jsonField(normalized, "source");
  const QString sourceText = source != nullptr && source->is_string() ? fromJsonString(*source).trimmed() : QString();
  normalized["source"] = toJson(sourceText.isEmpty() ? canvasSceneSource() : sourceText);
  normalized["name"] = toJson(name);
  Json elements = Json::array();
  if (const Json* present = jsonField(normalized, "elements"); present != nullptr && present->is_array()) {
    for (const Json& element : *present) {
      // Entries that are no objects are dropped, while elements marked as deleted stay in the
      // scene.
      if (element.is_object()) {
        elements.push_back(element);
      }
    }
  }
  normalized["elements"] = std::move(elements);
  const Json* background = jsonField(appState, "viewBackgroundColor");
  // A null background is replaced like a missing one, whereas a gridSize of null is a valid
  // setting and is kept.
  if (background == nullptr || background->is_null()) {
    appState["viewBackgroundColor"] = "#ffffff";
  }
  if (!appState.contains("gridSize")) {
    appState["gridSize"] = nullptr;
  }
  normalized["appState"] = std::move(appState);
  const Json* files = jsonField(normalized, "files");
  if (files == nullptr || !files->is_object()) {
    normalized["files"] = Json::object();
  }
  return normalized;
}

// Counts what is still visible in the drawing. Only a boolean true in isDeleted excludes an
// element: of three objects with isDeleted true, isDeleted "true" and no such key, two are
// counted.
qint64 CanvasesModuleStorage::countElementsInScene(const Json& scene) {
  const Json* elements = scene.is_object() ? jsonField(scene, "elements") : nullptr;
  if (elements == nullptr || !elements->is_array()) {
    return 0;
  }
  return std::count_if(elements->begin(), elements->end(), [](const Json& element) {
    if (!element.is_object()) {
      return false;
    }
    const auto deleted = element.find("isDeleted");
    return deleted == element.end() || !(deleted->is_boolean() && deleted->get<bool>());
  });
}

QString CanvasesModuleStorage::canvasNameFromFile(const QString& fileName) {
  // The suffix is matched in any case and cut by length: "Plan.EXCALIDRAW" has 15 characters, less
  // 11 leaves "Plan".
  return fileName.endsWith(kSceneSuffix, Qt::CaseInsensitive) ? fileName.left(fileName.size() - kSceneSuffix.size())
                                                              : fileName;
}

bool CanvasesModuleStorage::isCanvasSceneFile(const QString& path) {
  // Copies kept aside carry their tag behind the suffix, so they do not end with it and are not
  // listed as canvases.
  return path.toLower().endsWith(kSceneSuffix);
}

QString CanvasesModuleStorage::canvasMetaPath(const QString& sceneFile) { return sidecarPath(sceneFile); }

// Keeps the given order for known ids and appends the rest in the order of knownIds. An order of
// b, x, b with a, b, c known gives b, a, c.
QStringList CanvasesModuleStorage::normalizedCanvasOrder(const QStringList& order, const QStringList& knownIds) {
  const QSet<QString> known(knownIds.begin(), knownIds.end());
  QStringList normalized;
  QSet<QString> seen;
  for (const QString& raw : order) {
    const QString id = raw.trimmed();
    if (id.isEmpty() || !known.contains(id) || seen.contains(id)) {
      continue;
    }
    seen.insert(id);
    normalized.append(id);
  }
  for (const QString& id : knownIds) {
    if (!seen.contains(id)) {
      seen.insert(id);
      normalized.append(id);
    }
  }
  return normalized;
}

// The name is left out because the scene's file name carries it; a second copy here could disagree
// after a rename.
Json CanvasesModuleStorage::canvasMetaJson(const CanvasFile& canvas) {
  Json meta = Json::object();
  meta["id"] = toJson(canvas.id);
  meta["updatedAt"] = toJson(canvas.updatedAt);
  meta["lastOpenedAt"] = toJson(canvas.lastOpenedAt);
  meta["elementCount"] = canvas.elementCount;
  return meta;
}

void CanvasesModuleStorage::forgetTree(const QString& root) {
  const std::lock_guard lock(knowledgeMutex());
  // With no ids known, a write deletes nothing it finds on disk until the tree has been read
  // again, and no scene counts as changed until it is read or written anew.
  knowledgeOf(canvasesFolderOf(root)) = TreeKnowledge{};
}
