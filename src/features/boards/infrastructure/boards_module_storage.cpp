#include "features/boards/infrastructure/boards_module_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"

namespace {

const QString kBoardsFolder = QStringLiteral("boards");
const QString kMetaFile = QStringLiteral("meta.json");
const QString kContentFile = QStringLiteral("content.txt");
const QString kDefaultWorkspaceId = QStringLiteral("workspace-default");
const QString kLegacyProductId = QStringLiteral("workspace-product");
const QString kLegacyPersonalId = QStringLiteral("workspace-personal");

bool isBlankChar(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

// Trims white space and the byte-order mark, so a BOM cannot spoil the first header.
QString trimAll(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isBlankChar(text.at(start))) ++start;
  while (end > start && isBlankChar(text.at(end - 1))) --end;
  return text.mid(start, end - start);
}

QString trimEnd(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && isBlankChar(text.at(end - 1))) --end;
  return text.left(end);
}

// A header value is one line: the format has no escape for a line break.
QString oneLine(QString value) {
  value.replace(u'\r', u' ');
  value.replace(u'\n', u' ');
  return value;
}

struct DiskNode {
  QString id;
  QString folder;
  QString name;  // folder name
  bool link = false;
  Json meta;
  std::vector<DiskNode> children;
};

// Reads a node's meta.json leniently; a damaged file or a member of the wrong type is copied
// aside first (when asked to), so a later write over it cannot lose the user's bytes.
Json readMeta(const QString& folder, QStringList* keptAside) {
  const QString file = PathUtils::join(folder, kMetaFile);
  if (!keptAside) return StorageFs::readJsonIfExists(file);
  StorageFs::JsonRead read = StorageFs::readJsonKeepingDamaged(file);
  if (!read.keptAsidePath.isEmpty()) {
    keptAside->append(read.keptAsidePath);
    return Json::object();
  }
  bool wrongType = false;
  for (const char* key : {"id", "name", "description", "focus", "team", "createdAt"}) {
    const Json* value = jsonField(read.value, key);
    if (value && !value->is_null() && !value->is_string()) wrongType = true;
  }
  for (const char* key : {"workspaceOrder", "taskOrder", "boardColumns"}) {
    const Json* value = jsonField(read.value, key);
    if (value && !value->is_null() && !value->is_array()) wrongType = true;
  }
  if (wrongType) keptAside->append(StorageFs::keepAside(file));
  return std::move(read.value);
}

// A text member, trimmed; a missing, blank or wrong-typed member gives the fallback.
QString metaText(const Json& meta, const char* key, const QString& fallback = QString()) {
  const QString text = readJsonTrimmed(meta, key);
  return text.isEmpty() ? fallback : text;
}

// The folders directly inside folder (links to folders included), by name.
QFileInfoList listFolders(const QString& folder) {
  QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                     QDir::NoSort);
  std::sort(entries.begin(), entries.end(),
            [](const QFileInfo& a, const QFileInfo& b) { return a.absoluteFilePath() < b.absoluteFilePath(); });
  return entries;
}

// depth: 0 spaces, 1 boards, 2 tasks. Nodes under a link are scanned for reading only.
std::vector<DiskNode> scanLevel(const QString& root, const QString& folder, int depth, QStringList* keptAside) {
  std::vector<DiskNode> nodes;
  for (const QFileInfo& info : listFolders(folder)) {
    DiskNode node;
    node.folder = info.absoluteFilePath();
    node.name = info.fileName();
    node.link = info.isSymLink();
    node.meta = readMeta(node.folder, keptAside);
    node.id = metaText(node.meta, "id", StorageFs::relativePathFromRoot(root, node.folder));
    if (depth < 2) node.children = scanLevel(root, node.folder, depth + 1, keptAside);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

QString boardsFolderOf(const QString& root) { return PathUtils::join(root, kBoardsFolder); }

std::vector<DiskNode> scan(const QString& root, QStringList* keptAside) {
  const QString boards = boardsFolderOf(root);
  ensureFolder(boards);
  return scanLevel(QFileInfo(root).absoluteFilePath(), QFileInfo(boards).absoluteFilePath(), 0, keptAside);
}

QStringList readStringList(const Json* value) {
  QStringList out;
  if (!value || !value->is_array()) return out;
  for (const Json& element : *value) {
    const QString text = trimAll(element.is_string() ? fromJsonString(element)
                                                     : (element.is_number() ? QString::fromStdString(element.dump())
                                                                            : QString()));
    if (!text.isEmpty()) out.append(text);
  }
  return out;
}

QList<QStringList> readStringColumns(const Json* value) {
  QList<QStringList> columns;
  if (!value || !value->is_array()) return columns;
  for (const Json& element : *value) {
    if (element.is_array()) columns.append(readStringList(&element));
  }
  return columns;
}

// Each id once: the listed ids that name a node, then the others in folder-name order. For an
// id held by several folders the later folder counts.
std::vector<const DiskNode*> orderNodes(const std::vector<DiskNode>& nodes, const QStringList& listed) {
  QHash<QString, const DiskNode*> byId;
  for (const DiskNode& node : nodes) byId.insert(node.id, &node);
  std::vector<const DiskNode*> out;
  QSet<QString> used;
  for (const QString& id : listed) {
    if (byId.contains(id) && !used.contains(id)) {
      used.insert(id);
      out.push_back(byId.value(id));
    }
  }
  for (const DiskNode& node : nodes) {
    if (!used.contains(node.id)) {
      used.insert(node.id);
      out.push_back(byId.value(node.id));
    }
  }
  return out;
}

QString readContentText(const QString& file, QStringList* keptAside) {
  QFile handle(file);
  if (!handle.exists() || !handle.open(QIODevice::ReadOnly)) return QString();
  const QByteArray bytes = handle.readAll();
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(bytes);
  if (decoder.hasError() && keptAside) keptAside->append(StorageFs::keepAside(file));
  return text;
}

TaskItem readTask(const DiskNode& node, QStringList* keptAside) {
  const BoardsModuleStorage::TaskContent content =
      BoardsModuleStorage::parseTaskContent(readContentText(PathUtils::join(node.folder, kContentFile), keptAside));
  const auto header = [&](const char* key, const QString& fallback = QString()) {
    return StorageFs::readHeaderValue(content.headers, QString::fromLatin1(key), fallback);
  };
  const auto optionalHeader = [&](const char* key) -> std::optional<QString> {
    const QString value = header(key);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
  };
  TaskItem task;
  task.id = node.id;
  task.title = header("title", node.name);
  task.description = content.description;
  task.status = header("status", kTaskStatusPlanned);
  task.priority = normalizeTaskPriority(header("priority", kTaskPriorityMedium));
  task.due = header("due");
  task.importance = normalizeTaskImportance(optionalHeader("importance"), task.priority);
  task.urgency = normalizeTaskUrgency(optionalHeader("urgency"), task.priority, task.due);
  task.quadrantOrder = normalizeTaskQuadrantOrder(toJson(header("quadrantorder")));
  task.completed = task.status == kTaskStatusDone;
  Json created = Json::object();
  created["id"] = toJson(task.id);
  created["createdAt"] = toJson(metaText(node.meta, "createdAt"));
  created["due"] = toJson(task.due);
  task.createdAt = resolveTaskCreatedAt(created);
  task.colorHex = normalizeTaskColorHex(optionalHeader("color"), task.priority);
  return task;
}

TaskBoard readBoard(const DiskNode& node, QStringList* keptAside) {
  TaskBoard board;
  board.id = node.id;
  board.name = metaText(node.meta, "name", node.name);
  board.focus = metaText(node.meta, "focus");
  board.team = metaText(node.meta, "team");
  for (const DiskNode* task : orderNodes(node.children, readStringList(jsonField(node.meta, "taskOrder")))) {
    board.tasks.append(readTask(*task, keptAside));
  }
  return board;
}

QStringList flatten(const QList<QStringList>& columns) {
  QStringList out;
  for (const QStringList& column : columns) out += column;
  return out;
}

TaskWorkspace readWorkspace(const DiskNode& node, QStringList* keptAside) {
  const QList<QStringList> stored = readStringColumns(jsonField(node.meta, "boardColumns"));
  QList<TaskBoard> scanned;
  for (const DiskNode& board : node.children) scanned.append(TaskBoard{board.id, {}, {}, {}, {}});
  const QStringList order = flatten(normalizeTaskBoardColumns(stored, scanned));
  TaskWorkspace space;
  space.id = node.id;
  space.name = metaText(node.meta, "name", node.name);
  space.description = metaText(node.meta, "description");
  for (const DiskNode* board : orderNodes(node.children, order)) space.boards.append(readBoard(*board, keptAside));
  space.boardColumns = normalizeTaskBoardColumns(stored, space.boards);
  return space;
}

// Folds the two retired built-in spaces into the one default space.
bool migrateLegacyDefaultWorkspaces(std::vector<TaskWorkspace>& spaces) {
  const TaskWorkspace* product = nullptr;
  const TaskWorkspace* personal = nullptr;
  const TaskWorkspace* defaultSpace = nullptr;
  for (const TaskWorkspace& space : spaces) {
    if (space.id == kLegacyProductId) product = &space;
    if (space.id == kLegacyPersonalId) personal = &space;
    if (space.id == kDefaultWorkspaceId && !defaultSpace) defaultSpace = &space;
  }
  if (!product && !personal) return false;
  QList<TaskBoard> boards;
  QList<QStringList> columns;
  QSet<QString> taken;
  const auto append = [&](const TaskWorkspace* space) {
    if (!space) return;
    QHash<QString, TaskBoard> byId;
    for (const TaskBoard& board : space->boards) byId.insert(board.id, board);
    for (const QStringList& column : normalizeTaskBoardColumns(space->boardColumns, space->boards)) {
      QStringList collected;
      for (const QString& id : column) {
        if (!byId.contains(id) || taken.contains(id)) continue;
        taken.insert(id);
        boards.append(byId.value(id));
        collected.append(id);
      }
      if (!collected.isEmpty()) columns.append(collected);
    }
    for (const TaskBoard& board : space->boards) {
      if (taken.contains(board.id)) continue;
      taken.insert(board.id);
      boards.append(board);
      columns.append(QStringList{board.id});
    }
  };
  append(defaultSpace);
  append(product);
  append(personal);
  TaskWorkspace merged;
  merged.id = kDefaultWorkspaceId;
  merged.name = defaultSpace ? defaultSpace->name : QStringLiteral("默认");
  merged.description = defaultSpace ? defaultSpace->description : QStringLiteral("用于集中整理当前空间下的看板与任务。");
  merged.boards = boards;
  merged.boardColumns = columns;
  std::vector<TaskWorkspace> result;
  bool inserted = false;
  for (TaskWorkspace& space : spaces) {
    if (space.id == kDefaultWorkspaceId || space.id == kLegacyProductId || space.id == kLegacyPersonalId) {
      if (!inserted) result.push_back(merged);
      inserted = true;
      continue;
    }
    result.push_back(std::move(space));
  }
  spaces = std::move(result);
  return true;
}

bool writeTextIfChanged(const QString& file, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const QFileInfo info(file);
  if (info.exists() && !info.isDir()) {
    QFile handle(file);
    if (handle.size() == bytes.size()) {
      if (!handle.open(QIODevice::ReadOnly)) {
        throw FileSystemError(QStringLiteral("read"), file, EIO);
      }
      if (handle.readAll() == bytes) return false;
    }
  }
  StorageFs::writeBytesFile(file, bytes);
  return true;
}

Json stringArray(const QStringList& ids) { return toJsonArray(ids); }

QString parentOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Where each entity's folder is now, by id; kept current as folders move.
struct FolderIndex {
  QHash<QString, QString> spaces;
  QHash<QString, QString> boards;
  QHash<QString, QString> tasks;

  void relocate(const QString& from, const QString& to) {
    const QString prefix = from + u'/';
    for (QHash<QString, QString>* map : {&spaces, &boards, &tasks}) {
      for (auto it = map->begin(); it != map->end(); ++it) {
        if (it.value() == from) {
          it.value() = to;
        } else if (it.value().startsWith(prefix)) {
          it.value() = to + it.value().mid(from.size());
        }
      }
    }
  }
};

void removeFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (info.isSymLink()) {
    if (!QFile::remove(folder)) throw FileSystemError(QStringLiteral("remove link"), folder, errno ? errno : EIO);
    return;
  }
  if (!info.isDir()) return;
  // removeRecursively removes links it meets without following them.
  if (!QDir(folder).removeRecursively()) throw FileSystemError(QStringLiteral("delete folder"), folder, errno ? errno : EIO);
}

class TreeWriter {
 public:
  TreeWriter(const QString& root, const std::vector<TaskWorkspace>& spaces) : root_(root), spaces_(spaces) {}

  void run() {
    boards_ = QFileInfo(boardsFolderOf(root_)).absoluteFilePath();
    const std::vector<DiskNode> nodes = scan(root_, nullptr);
    for (const TaskWorkspace& space : spaces_) {
      spaceIds_.insert(space.id);
      for (const TaskBoard& board : space.boards) {
        boardIds_.insert(board.id);
        for (const TaskItem& task : board.tasks) taskIds_.insert(task.id);
      }
    }
    index(nodes);
    deleteStale(nodes, 0);
    for (const TaskWorkspace& space : spaces_) syncWorkspace(space);
    for (const QString& folder : deferred_) removeFolder(folder);
    Json meta = Json::object();
    QStringList order;
    for (const TaskWorkspace& space : spaces_) order.append(space.id);
    meta["workspaceOrder"] = stringArray(order);
    StorageFs::writeJsonIfChanged(PathUtils::join(boards_, kMetaFile), meta);
  }

 private:
  // A link is removed itself and its entity written anew as a plain folder: nothing behind a
  // link is ever moved, written or deleted.
  void index(const std::vector<DiskNode>& spaces) {
    for (const DiskNode& space : spaces) {
      if (space.link) {
        removeFolder(space.folder);
        continue;
      }
      folders_.spaces.insert(space.id, space.folder);
      for (const DiskNode& board : space.children) {
        if (board.link) {
          removeFolder(board.folder);
          continue;
        }
        folders_.boards.insert(board.id, board.folder);
        for (const DiskNode& task : board.children) {
          if (task.link) {
            removeFolder(task.folder);
            continue;
          }
          folders_.tasks.insert(task.id, task.folder);
        }
      }
    }
  }

  bool isLive(const DiskNode& node, int depth) const {
    return (depth == 0 ? spaceIds_ : depth == 1 ? boardIds_ : taskIds_).contains(node.id);
  }

  bool holdsLive(const DiskNode& node, int depth) const {
    return std::any_of(node.children.begin(), node.children.end(), [&](const DiskNode& child) {
      return !child.link && (isLive(child, depth + 1) || holdsLive(child, depth + 1));
    });
  }

  // Stale folders go before any sibling is placed, so their names are free again; one that
  // still holds a listed board or task goes only after that has been moved out.
  void deleteStale(const std::vector<DiskNode>& nodes, int depth) {
    for (const DiskNode& node : nodes) {
      if (node.link) continue;
      if (isLive(node, depth)) {
        deleteStale(node.children, depth + 1);
      } else if (holdsLive(node, depth)) {
        deleteStale(node.children, depth + 1);
        deferred_.append(node.folder);
      } else {
        removeFolder(node.folder);
      }
    }
  }

  QString place(const QString& title, const QString& current, const QString& parent) {
    const bool exists = !current.isEmpty() && QFileInfo(current).isDir();
    if (exists && parentOf(current) != parent) {
      // A move to another parent: the old name means nothing among the new siblings.
      const QString name = StorageFs::nextAvailableName(parent, StorageFs::sanitizeFileSystemName(title), true);
      const QString target = PathUtils::join(parent, name);
      if (::rename(QFile::encodeName(current).constData(), QFile::encodeName(target).constData()) != 0) {
        throw FileSystemError(QStringLiteral("move folder"), current, errno);
      }
      folders_.relocate(current, target);
      return target;
    }
    const QString target = StorageFs::ensureNamedDirectory(title, exists ? current : QString(), parent);
    if (exists && target != current) folders_.relocate(current, target);
    return target;
  }

  void syncWorkspace(const TaskWorkspace& space) {
    const QString folder = place(space.name, folders_.spaces.value(space.id), boards_);
    for (const TaskBoard& board : space.boards) syncBoard(board, folder);
    Json meta = Json::object();
    meta["id"] = toJson(space.id);
    meta["name"] = toJson(space.name);
    meta["description"] = toJson(space.description);
    Json columns = Json::array();
    for (const QStringList& column : normalizeTaskBoardColumns(space.boardColumns, space.boards)) {
      columns.push_back(stringArray(column));
    }
    meta["boardColumns"] = std::move(columns);
    StorageFs::writeJsonIfChanged(PathUtils::join(folder, kMetaFile), meta);
  }

  void syncBoard(const TaskBoard& board, const QString& spaceFolder) {
    const QString folder = place(board.name, folders_.boards.value(board.id), spaceFolder);
    QStringList order;
    for (const TaskItem& task : board.tasks) {
      syncTask(task, folder);
      order.append(task.id);
    }
    Json meta = Json::object();
    meta["id"] = toJson(board.id);
    meta["name"] = toJson(board.name);
    meta["focus"] = toJson(board.focus);
    meta["team"] = toJson(board.team);
    meta["taskOrder"] = stringArray(order);
    StorageFs::writeJsonIfChanged(PathUtils::join(folder, kMetaFile), meta);
  }

  void syncTask(const TaskItem& task, const QString& boardFolder) {
    const QString folder = place(task.title, folders_.tasks.value(task.id), boardFolder);
    writeTextIfChanged(PathUtils::join(folder, kContentFile), BoardsModuleStorage::buildTaskContent(task));
    Json meta = Json::object();
    meta["id"] = toJson(task.id);
    const QString createdAt = task.createdAt.value_or(QString()).trimmed();
    if (!createdAt.isEmpty()) meta["createdAt"] = toJson(createdAt);
    StorageFs::writeJsonIfChanged(PathUtils::join(folder, kMetaFile), meta);
  }

  QString root_;
  const std::vector<TaskWorkspace>& spaces_;
  QString boards_;
  QSet<QString> spaceIds_;
  QSet<QString> boardIds_;
  QSet<QString> taskIds_;
  FolderIndex folders_;
  QStringList deferred_;
};

}  // namespace

QString BoardsModuleStorage::buildTaskContent(const TaskItem& task) {
  QString status = task.status;
  if (isTaskCompleted(task)) {
    status = kTaskStatusDone;
  } else if (task.status.trimmed().isEmpty()) {
    status = kTaskStatusPlanned;
  }
  QStringList lines = {QStringLiteral("title: ") + oneLine(task.title), QStringLiteral("status: ") + oneLine(status),
                       QStringLiteral("priority: ") + oneLine(task.priority),
                       QStringLiteral("importance: ") + oneLine(task.importance),
                       QStringLiteral("urgency: ") + oneLine(task.urgency)};
  if (task.quadrantOrder) lines.append(QStringLiteral("quadrantOrder: ") + QString::number(*task.quadrantOrder));
  lines.append(QStringLiteral("due: ") + oneLine(task.due));
  lines.append(QStringLiteral("color: ") + normalizeTaskColorHex(task.colorHex, task.priority));
  QString text = lines.join(u'\n');
  const QString description = trimEnd(task.description);
  if (!description.isEmpty()) text += QStringLiteral("\n---\n") + description;
  return text;
}

BoardsModuleStorage::TaskContent BoardsModuleStorage::parseTaskContent(const QString& text) {
  TaskContent content;
  const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
  qsizetype index = 0;
  for (; index < lines.size(); ++index) {
    const QString& line = lines.at(index);
    const QString trimmed = trimAll(line);
    if (trimmed == QStringLiteral("---")) {
      ++index;
      break;
    }
    if (trimmed.isEmpty()) continue;
    const qsizetype colon = line.indexOf(u':');
    if (colon < 1) break;
    content.headers.insert(trimAll(line.left(colon)).toLower(), trimAll(line.mid(colon + 1)));
  }
  content.description = trimEnd(lines.mid(index).join(u'\n'));
  return content;
}

BoardsRead BoardsModuleStorage::read(const QString& root, const std::vector<TaskWorkspace>& fallback) {
  BoardsRead result;
  const std::vector<DiskNode> nodes = scan(root, &result.keptAsidePaths);
  const QString boards = boardsFolderOf(root);
  if (nodes.empty()) {
    if (!fallback.empty()) {
      write(root, fallback);
      BoardsRead again = read(root, {});
      again.keptAsidePaths = result.keptAsidePaths + again.keptAsidePaths;
      return again;
    }
    Json meta = Json::object();
    meta["workspaceOrder"] = Json::array();
    StorageFs::writeJsonIfChanged(PathUtils::join(boards, kMetaFile), meta);
    return result;
  }
  const Json moduleMeta = readMeta(boards, &result.keptAsidePaths);
  for (const DiskNode* space : orderNodes(nodes, readStringList(jsonField(moduleMeta, "workspaceOrder")))) {
    result.workspaces.push_back(readWorkspace(*space, &result.keptAsidePaths));
  }
  if (migrateLegacyDefaultWorkspaces(result.workspaces)) write(root, result.workspaces);
  return result;
}

void BoardsModuleStorage::write(const QString& root, const std::vector<TaskWorkspace>& workspaces) {
  TreeWriter(root, workspaces).run();
}
