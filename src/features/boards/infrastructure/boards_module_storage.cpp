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
#include <mutex>
#include <optional>
#include <utility>

#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/ensure_folder.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "model/boards/task_values.h"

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
  Json meta;
  std::vector<DiskNode> children;
};

// What this process knows of one tree: the entities it read or wrote there (only those may be
// deleted when they are no longer listed), their folders, and of each task the text last seen
// in its content.txt, to tell an edit made on disk from one made in the program.
struct TaskFileRecord {
  std::optional<std::size_t> diskHash;  // the file's bytes last read or written; none when unreadable
  std::size_t builtHash = 0;            // the task's text as the program last had it
};
struct TreeKnowledge {
  QSet<QString> ids[3];                // spaces, boards, tasks
  QHash<QString, QString> folders[3];  // id -> folder last read or written
  QHash<QString, TaskFileRecord> tasks;
  QSet<QString> loggedProblems;  // each logged once, not at every persist
  // The spaces as the last whole write left them on disk; their lists are shared with the
  // state, so an untouched board is the very same list in the next state.
  std::optional<std::vector<TaskWorkspace>> written;
};

std::size_t hashOf(const QByteArray& bytes) { return qHash(bytes, 0x5eed); }

// Read and write of one tree run one at a time on the root I/O worker; the lock keeps tests that
// call them from other threads honest. Recursive: a read may write (fallback, legacy spaces).
std::recursive_mutex& knowledgeMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
TreeKnowledge& knowledgeOf(const QString& boardsFolder) {
  static QHash<QString, TreeKnowledge> trees;
  return trees[boardsFolder];
}

struct ReadNotes {
  QStringList* keptAside = nullptr;  // null while the writer scans
  QStringList* leftUnread = nullptr;
};

// Reads a node's meta.json leniently; a damaged file or a member of the wrong type is copied
// aside first (when asked to), so a later write over it cannot lose the user's bytes.
// leftUnread is set when the file is there but could not be read.
Json readMeta(const QString& folder, const ReadNotes& notes, bool& leftUnread) {
  const QString file = PathUtils::join(folder, kMetaFile);
  if (!notes.keptAside) {
    const StorageFs::FileRead read = StorageFs::readRegularFile(file);
    leftUnread = !read.ok() && read.status != StorageFs::FileRead::Status::missing;
    std::optional<Json> parsed = read.ok() ? parseJson(read.bytes) : std::nullopt;
    return parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
  }
  StorageFs::JsonRead read = StorageFs::readJsonKeepingDamaged(file);
  if (!read.leftUnread.isEmpty()) {
    notes.leftUnread->append(read.leftUnread);
    leftUnread = true;
    return Json::object();
  }
  if (!read.keptAsidePath.isEmpty()) {
    notes.keptAside->append(read.keptAsidePath);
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
    // An order names ids: an element that is no text (nor number) is dropped by the next write.
    if (value && value->is_array() && std::string(key) != "boardColumns") {
      for (const Json& element : *value) {
        if (!element.is_string() && !element.is_number()) wrongType = true;
      }
    }
  }
  if (wrongType) notes.keptAside->append(StorageFs::keepAside(file));
  return std::move(read.value);
}

// A text member, trimmed; a missing, blank or wrong-typed member gives the fallback.
QString metaText(const Json& meta, const char* key, const QString& fallback = QString()) {
  const QString text = readJsonTrimmed(meta, key);
  return text.isEmpty() ? fallback : text;
}

// The folders directly inside folder, by path. A link to a folder is left out: it may lead
// back up the tree or out of it, and nothing behind it is read, moved or deleted.
QFileInfoList listFolders(const QString& folder, const ReadNotes& notes) {
  QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                     QDir::NoSort);
  std::sort(entries.begin(), entries.end(),
            [](const QFileInfo& a, const QFileInfo& b) { return a.absoluteFilePath() < b.absoluteFilePath(); });
  QFileInfoList folders;
  for (const QFileInfo& entry : entries) {
    if (entry.isSymLink()) {
      if (notes.leftUnread)
        notes.leftUnread->append(entry.absoluteFilePath() + QStringLiteral(": linked folder, skipped"));
      continue;
    }
    // A folder in the place of one of the tree's files is no space, board or task: it stays
    // as it is, and the file it stands for is left unread and unwritten.
    if (entry.fileName() == kMetaFile || entry.fileName() == kContentFile) continue;
    folders.append(entry);
  }
  return folders;
}

// What one part of a read that runs beside the others notes (each board is such a part: its
// tasks are most of a tree's files), kept apart and added to the shared lists in tree order
// once all parts are done.
struct OwnNotes {
  QStringList keptAside;
  QStringList leftUnread;

  ReadNotes like(const ReadNotes& shared) {
    return {shared.keptAside ? &keptAside : nullptr, shared.leftUnread ? &leftUnread : nullptr};
  }
  void addTo(const ReadNotes& shared) const {
    if (shared.keptAside) *shared.keptAside += keptAside;
    if (shared.leftUnread) *shared.leftUnread += leftUnread;
  }
};

struct ScanLevel {
  QString root;
  QHash<QString, QString> knownIds[3];  // folder -> id this process last knew there

  // depth: 0 spaces, 1 boards, 2 tasks.
  std::vector<DiskNode> nodes(const QString& folder, int depth, const ReadNotes& notes) const {
    const QFileInfoList folders = listFolders(folder, notes);
    std::vector<DiskNode> out(static_cast<std::size_t>(folders.size()));
    const auto readNode = [&](std::size_t at, const ReadNotes& into) {
      DiskNode& node = out[at];
      node.folder = folders[static_cast<qsizetype>(at)].absoluteFilePath();
      node.name = folders[static_cast<qsizetype>(at)].fileName();
      bool metaLeftUnread = false;
      node.meta = readMeta(node.folder, into, metaLeftUnread);
      // A meta.json that cannot be read hides the id: the folder keeps the one known for it.
      const QString fallback = metaLeftUnread ? knownIds[depth].value(node.folder) : QString();
      node.id =
          metaText(node.meta, "id", fallback.isEmpty() ? StorageFs::relativePathFromRoot(root, node.folder) : fallback);
      if (depth < 2) node.children = nodes(node.folder, depth + 1, into);
    };
    if (depth != 1) {
      for (std::size_t at = 0; at < out.size(); ++at) readNode(at, notes);
      return out;
    }
    std::vector<OwnNotes> own(out.size());
    runSideBySide(out.size(), [&](std::size_t at) { readNode(at, own[at].like(notes)); });
    for (const OwnNotes& part : own) part.addTo(notes);
    return out;
  }
};

void collectLevel(std::vector<DiskNode>& nodes, int depth, std::vector<DiskNode*> (&levels)[3]) {
  for (DiskNode& node : nodes) {
    levels[depth].push_back(&node);
    collectLevel(node.children, depth + 1, levels);
  }
}

// One id, one entity: of several folders holding the same id (a folder copied by hand) the
// one this process last knew keeps it, else the first; the others are their paths.
void separateRepeatedIds(const QString& root, std::vector<DiskNode>& nodes, const TreeKnowledge& known) {
  std::vector<DiskNode*> levels[3];
  collectLevel(nodes, 0, levels);
  for (int depth = 0; depth < 3; ++depth) {
    QHash<QString, QList<DiskNode*>> byId;
    for (DiskNode* node : levels[depth]) byId[node->id].append(node);
    for (auto it = byId.begin(); it != byId.end(); ++it) {
      if (it.value().size() < 2) continue;
      const QString knownFolder = known.folders[depth].value(it.key());
      DiskNode* keeper = it.value().front();
      for (DiskNode* node : it.value()) {
        if (!knownFolder.isEmpty() && node->folder == knownFolder) keeper = node;
      }
      for (DiskNode* node : it.value()) {
        if (node != keeper) node->id = StorageFs::relativePathFromRoot(root, node->folder);
      }
    }
  }
}

QString boardsFolderOf(const QString& root) { return PathUtils::join(root, kBoardsFolder); }

std::vector<DiskNode> scan(const QString& root, const ReadNotes& notes, const TreeKnowledge& known) {
  const QString boards = boardsFolderOf(root);
  ensureFolder(boards);
  ScanLevel level{QFileInfo(root).absoluteFilePath(), {}};
  for (int depth = 0; depth < 3; ++depth) {
    for (auto it = known.folders[depth].begin(); it != known.folders[depth].end(); ++it) {
      level.knownIds[depth].insert(it.value(), it.key());
    }
  }
  std::vector<DiskNode> nodes = level.nodes(QFileInfo(boards).absoluteFilePath(), 0, notes);
  separateRepeatedIds(level.root, nodes, known);
  return nodes;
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

struct ContentText {
  QString text;
  std::optional<QByteArray> bytes;  // as on disk; none when missing or left unread
  bool leftUnread = false;
};

ContentText readContentText(const QString& file, const ReadNotes& notes) {
  ContentText out;
  StorageFs::FileRead read = StorageFs::readRegularFile(file);
  if (read.status == StorageFs::FileRead::Status::tooLarge && notes.keptAside) {
    try {
      notes.keptAside->append(StorageFs::moveAsideTooLarge(file));
      return out;
    } catch (const FileSystemError&) {
      // Not movable: it stays, unread, and the writer leaves it alone.
    }
  }
  if (!read.ok()) {
    out.leftUnread = read.status != StorageFs::FileRead::Status::missing;
    if (out.leftUnread && notes.leftUnread) notes.leftUnread->append(read.problem(file));
    return out;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  out.text = decoder.decode(read.bytes);
  if (decoder.hasError() && notes.keptAside) notes.keptAside->append(StorageFs::keepAside(file));
  out.bytes = std::move(read.bytes);
  return out;
}

TaskItem taskFrom(const DiskNode& node, const BoardsModuleStorage::TaskContent& content) {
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

using TaskFileRecords = std::vector<std::pair<QString, TaskFileRecord>>;

TaskItem readTask(const DiskNode& node, const ReadNotes& notes, TaskFileRecords& records) {
  const ContentText content = readContentText(PathUtils::join(node.folder, kContentFile), notes);
  TaskItem task = taskFrom(node, BoardsModuleStorage::parseTaskContent(content.text));
  TaskFileRecord record;
  record.diskHash =
      content.leftUnread ? std::nullopt : std::optional<std::size_t>(hashOf(content.bytes.value_or(QByteArray())));
  record.builtHash = hashOf(BoardsModuleStorage::buildTaskContent(task).toUtf8());
  records.emplace_back(task.id, record);
  return task;
}

TaskBoard readBoard(const DiskNode& node, const ReadNotes& notes, TaskFileRecords& records) {
  TaskBoard board;
  board.id = node.id;
  board.name = metaText(node.meta, "name", node.name);
  board.focus = metaText(node.meta, "focus");
  board.team = metaText(node.meta, "team");
  const std::vector<const DiskNode*> tasks =
      orderNodes(node.children, readStringList(jsonField(node.meta, "taskOrder")));
  board.tasks.reserve(static_cast<qsizetype>(tasks.size()));
  records.reserve(records.size() + tasks.size());
  for (const DiskNode* task : tasks) {
    board.tasks.append(readTask(*task, notes, records));
  }
  return board;
}

QStringList flatten(const QList<QStringList>& columns) {
  QStringList out;
  for (const QStringList& column : columns) out += column;
  return out;
}

TaskWorkspace readWorkspace(const DiskNode& node, const ReadNotes& notes, TreeKnowledge& known) {
  const QList<QStringList> stored = readStringColumns(jsonField(node.meta, "boardColumns"));
  QList<TaskBoard> scanned;
  for (const DiskNode& board : node.children) scanned.append(TaskBoard{board.id, {}, {}, {}, {}});
  const QStringList order = flatten(normalizeTaskBoardColumns(stored, scanned));
  TaskWorkspace space;
  space.id = node.id;
  space.name = metaText(node.meta, "name", node.name);
  space.description = metaText(node.meta, "description");
  // The boards side by side, each into lists of its own; what they learnt is kept in tree order.
  const std::vector<const DiskNode*> boards = orderNodes(node.children, order);
  std::vector<TaskBoard> read(boards.size());
  std::vector<OwnNotes> own(boards.size());
  std::vector<TaskFileRecords> records(boards.size());
  runSideBySide(boards.size(),
                [&](std::size_t at) { read[at] = readBoard(*boards[at], own[at].like(notes), records[at]); });
  space.boards.reserve(static_cast<qsizetype>(boards.size()));
  for (std::size_t at = 0; at < boards.size(); ++at) {
    own[at].addTo(notes);
    for (auto& [id, record] : records[at]) known.tasks.insert(id, record);
    space.boards.append(std::move(read[at]));
  }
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

Json stringArray(const QStringList& ids) { return toJsonArray(ids); }

QString parentOf(const QString& path) { return QFileInfo(path).absolutePath(); }

bool leftUnread(const StorageFs::FileRead& read) {
  return !read.ok() && read.status != StorageFs::FileRead::Status::missing;
}

int osCodeOf(const StorageFs::FileRead& read) {
  switch (read.status) {
    case StorageFs::FileRead::Status::unreadable:
      return read.osCode;
    case StorageFs::FileRead::Status::tooLarge:
      return EFBIG;
    default:
      return EINVAL;
  }
}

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
  // A link is never listed, so never removed; removeRecursively removes the links it meets
  // inside without following them.
  if (info.isSymLink() || !info.isDir()) return;
  if (!QDir(folder).removeRecursively()) throw FileSystemError(QStringLiteral("delete folder"), folder, errno ? errno : EIO);
}

class TreeWriter {
 public:
  TreeWriter(const QString& root, const std::vector<TaskWorkspace>& spaces, TreeKnowledge& known)
      : root_(root), spaces_(spaces), known_(known) {}

  // Writes only these tasks, each in the folder it has, and the task order of these boards: a
  // change that moved, renamed, added or removed nothing. Throws as run() does when one of
  // them had to be left unwritten.
  void runForTasks(const std::vector<std::pair<const TaskItem*, QString>>& tasks,
                   const std::vector<std::pair<const TaskBoard*, QString>>& reordered) {
    boards_ = QFileInfo(boardsFolderOf(root_)).absoluteFilePath();
    for (const auto& [task, folder] : tasks) {
      folders_.tasks.insert(task->id, folder);
      syncTask(*task, parentOf(folder));
    }
    for (const auto& [board, folder] : reordered) writeBoardMeta(*board, folder);
    throwIfUnsaved();
  }

  void run() {
    boards_ = QFileInfo(boardsFolderOf(root_)).absoluteFilePath();
    const std::vector<DiskNode> nodes = scan(root_, ReadNotes{}, known_);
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
    writeMeta(PathUtils::join(boards_, kMetaFile), meta);
    throwIfUnsaved();
  }

 private:
  void throwIfUnsaved() const {
    if (!unsaved_.isEmpty()) {
      throw FileSystemError(QStringLiteral("write (left unwritten, %1 file(s) cannot be read: %2)")
                                .arg(unsaved_.size())
                                .arg(unsaved_.join(QStringLiteral("; "))),
                            unsavedPath_, unsavedCode_);
    }
  }

  void index(const std::vector<DiskNode>& spaces) {
    for (const DiskNode& space : spaces) {
      folders_.spaces.insert(space.id, space.folder);
      for (const DiskNode& board : space.children) {
        folders_.boards.insert(board.id, board.folder);
        for (const DiskNode& task : board.children) folders_.tasks.insert(task.id, task.folder);
      }
    }
  }

  bool isLive(const DiskNode& node, int depth) const {
    return (depth == 0 ? spaceIds_ : depth == 1 ? boardIds_ : taskIds_).contains(node.id);
  }

  bool holdsLive(const DiskNode& node, int depth) const {
    return std::any_of(node.children.begin(), node.children.end(),
                       [&](const DiskNode& child) { return isLive(child, depth + 1) || holdsLive(child, depth + 1); });
  }

  void forget(const DiskNode& node, int depth) {
    known_.ids[depth].remove(node.id);
    known_.folders[depth].remove(node.id);
    if (depth == 2) known_.tasks.remove(node.id);
    for (const DiskNode& child : node.children) forget(child, depth + 1);
  }

  // Only what this process read or wrote and is no longer listed was deleted in the program;
  // a folder it never knew was made by hand meanwhile and stays for the next load. Stale
  // folders go before any sibling is placed, so their names are free again; one that still
  // holds a listed board or task goes only after that has been moved out.
  void deleteStale(const std::vector<DiskNode>& nodes, int depth) {
    for (const DiskNode& node : nodes) {
      if (isLive(node, depth) || !known_.ids[depth].contains(node.id)) {
        deleteStale(node.children, depth + 1);
      } else if (holdsLive(node, depth)) {
        deleteStale(node.children, depth + 1);
        deferred_.append(node.folder);
        forget(node, depth);
      } else {
        removeFolder(node.folder);
        forget(node, depth);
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

  void remember(int depth, const QString& id, const QString& folder) {
    known_.ids[depth].insert(id);
    known_.folders[depth].insert(id, folder);
  }

  // A file that is there but cannot be read is never written over; what it holds may be
  // the user's only copy. Counted as unsaved when the program has something else to put there.
  void leaveUnwritten(const QString& file, const StorageFs::FileRead& read, bool changedHere) {
    const QString problem = read.problem(file);
    if (!known_.loggedProblems.contains(problem)) {
      known_.loggedProblems.insert(problem);
      DiagnosticLog::error(QStringLiteral("boards.write"), QStringLiteral("left unwritten: ") + problem);
    }
    if (changedHere) {
      if (unsaved_.isEmpty()) {
        unsavedPath_ = file;
        unsavedCode_ = osCodeOf(read);
      }
      unsaved_.append(problem);
    }
  }

  void writeMeta(const QString& file, const Json& meta) {
    const StorageFs::FileRead existing = StorageFs::readRegularFile(file);
    if (leftUnread(existing)) {
      leaveUnwritten(file, existing, true);
      return;
    }
    const QByteArray bytes = QByteArray::fromStdString(dumpJson(meta));
    if (!existing.ok() || existing.bytes != bytes) StorageFs::writeBytesFile(file, bytes);
  }

  void syncWorkspace(const TaskWorkspace& space) {
    const QString folder = place(space.name, folders_.spaces.value(space.id), boards_);
    remember(0, space.id, folder);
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
    writeMeta(PathUtils::join(folder, kMetaFile), meta);
  }

  void syncBoard(const TaskBoard& board, const QString& spaceFolder) {
    const QString folder = place(board.name, folders_.boards.value(board.id), spaceFolder);
    remember(1, board.id, folder);
    for (const TaskItem& task : board.tasks) syncTask(task, folder);
    writeBoardMeta(board, folder);
  }

  void writeBoardMeta(const TaskBoard& board, const QString& folder) {
    QStringList order;
    for (const TaskItem& task : board.tasks) order.append(task.id);
    Json meta = Json::object();
    meta["id"] = toJson(board.id);
    meta["name"] = toJson(board.name);
    meta["focus"] = toJson(board.focus);
    meta["team"] = toJson(board.team);
    meta["taskOrder"] = stringArray(order);
    writeMeta(PathUtils::join(folder, kMetaFile), meta);
  }

  void syncTask(const TaskItem& task, const QString& boardFolder) {
    const QByteArray built = BoardsModuleStorage::buildTaskContent(task).toUtf8();
    const std::size_t builtHash = hashOf(built);
    const auto record = known_.tasks.constFind(task.id);
    const bool hadRecord = record != known_.tasks.constEnd();
    const bool changedHere = !hadRecord || record->builtHash != builtHash;
    const QString current = folders_.tasks.value(task.id);
    StorageFs::FileRead content;
    StorageFs::FileRead meta;
    if (!current.isEmpty() && QFileInfo(current).isDir()) {
      content = StorageFs::readRegularFile(PathUtils::join(current, kContentFile));
      meta = StorageFs::readRegularFile(PathUtils::join(current, kMetaFile));
      // Not moved, not written: the task stays exactly as it is on disk.
      for (const auto& [read, name] : {std::pair{&content, kContentFile}, std::pair{&meta, kMetaFile}}) {
        if (leftUnread(*read)) {
          remember(2, task.id, current);
          leaveUnwritten(PathUtils::join(current, name), *read, changedHere);
          return;
        }
      }
    }
    const QString folder = place(task.title, current, boardFolder);
    remember(2, task.id, folder);
    const QString contentFile = PathUtils::join(folder, kContentFile);
    TaskFileRecord& known = known_.tasks[task.id];
    bool write = true;
    if (content.ok()) {
      const std::size_t diskHash = hashOf(content.bytes);
      const bool changedOnDisk = hadRecord && (!known.diskHash || *known.diskHash != diskHash);
      if (content.bytes == built) {
        write = false;
      } else if (changedOnDisk && !changedHere) {
        // Edited on disk, not here: the edit stays and the next load reads it.
        write = false;
        logOnce(QStringLiteral("edited on disk, left as edited: ") + contentFile);
      } else if (changedOnDisk) {
        const QString copy = StorageFs::keepAside(contentFile, QStringLiteral(".conflict-"));
        DiagnosticLog::error(QStringLiteral("boards.write"),
                             QStringLiteral("edited on disk and in the program: the disk version is kept as ") + copy);
      }
    }
    if (write) StorageFs::writeBytesFile(contentFile, built);
    if (write || content.bytes == built) known.diskHash = builtHash;
    known.builtHash = builtHash;
    Json metaJson = Json::object();
    metaJson["id"] = toJson(task.id);
    const QString createdAt = task.createdAt.value_or(QString()).trimmed();
    if (!createdAt.isEmpty()) metaJson["createdAt"] = toJson(createdAt);
    const QByteArray metaBytes = QByteArray::fromStdString(dumpJson(metaJson));
    if (!meta.ok() || meta.bytes != metaBytes) StorageFs::writeBytesFile(PathUtils::join(folder, kMetaFile), metaBytes);
  }

  void logOnce(const QString& text) {
    if (!known_.loggedProblems.contains(text)) {
      known_.loggedProblems.insert(text);
      DiagnosticLog::error(QStringLiteral("boards.write"), text);
    }
  }

  QString root_;
  const std::vector<TaskWorkspace>& spaces_;
  TreeKnowledge& known_;
  QString boards_;
  QSet<QString> spaceIds_;
  QSet<QString> boardIds_;
  QSet<QString> taskIds_;
  FolderIndex folders_;
  QStringList deferred_;
  QStringList unsaved_;
  QString unsavedPath_;
  int unsavedCode_ = 0;
};

template <typename T>
bool sameList(const QList<T>& a, const QList<T>& b) {
  return a.size() == b.size() && a.constData() == b.constData();
}

// What changed since the last whole write, found by the identity of the lists that stayed:
// tasks whose values changed (each with its folder) and boards whose tasks changed order.
struct ChangedTasks {
  std::vector<std::pair<const TaskItem*, QString>> tasks;
  std::vector<std::pair<const TaskBoard*, QString>> reordered;
};

// None when anything else changed (a space, a board, a title, a task added, removed or moved
// to another board) or a folder is not where it was left: then the whole tree is written.
std::optional<ChangedTasks> changedTasksOnly(const std::vector<TaskWorkspace>& before,
                                             const std::vector<TaskWorkspace>& after, const TreeKnowledge& known) {
  if (before.size() != after.size()) return std::nullopt;
  ChangedTasks changed;
  for (std::size_t s = 0; s < after.size(); ++s) {
    const TaskWorkspace& old = before[s];
    const TaskWorkspace& now = after[s];
    if (old.id != now.id || old.name != now.name || old.description != now.description ||
        old.boardColumns != now.boardColumns || old.boards.size() != now.boards.size()) {
      return std::nullopt;
    }
    if (sameList(old.boards, now.boards)) continue;
    for (qsizetype b = 0; b < now.boards.size(); ++b) {
      const TaskBoard& oldBoard = old.boards[b];
      const TaskBoard& board = now.boards[b];
      if (oldBoard.id != board.id || oldBoard.name != board.name || oldBoard.focus != board.focus ||
          oldBoard.team != board.team || oldBoard.tasks.size() != board.tasks.size()) {
        return std::nullopt;
      }
      if (sameList(oldBoard.tasks, board.tasks)) continue;
      const QString boardFolder = known.folders[1].value(board.id);
      if (boardFolder.isEmpty() || !QFileInfo(boardFolder).isDir()) return std::nullopt;
      QHash<QString, const TaskItem*> oldById;
      bool sameOrder = true;
      for (qsizetype t = 0; t < board.tasks.size(); ++t) {
        oldById.insert(oldBoard.tasks[t].id, &oldBoard.tasks[t]);
        sameOrder = sameOrder && oldBoard.tasks[t].id == board.tasks[t].id;
      }
      if (oldById.size() != board.tasks.size()) return std::nullopt;  // an id held twice
      if (!sameOrder) changed.reordered.emplace_back(&board, boardFolder);
      for (const TaskItem& task : board.tasks) {
        const TaskItem* oldTask = oldById.value(task.id);
        if (oldTask == nullptr || oldTask->title != task.title) return std::nullopt;
        if (sameTaskValues(*oldTask, task)) continue;
        const QString folder = known.folders[2].value(task.id);
        if (folder.isEmpty() || parentOf(folder) != boardFolder || !QFileInfo(folder).isDir()) return std::nullopt;
        changed.tasks.emplace_back(&task, folder);
      }
    }
  }
  return changed;
}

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
  const std::lock_guard lock(knowledgeMutex());
  const QString boards = boardsFolderOf(root);
  TreeKnowledge& known = knowledgeOf(QFileInfo(boards).absoluteFilePath());
  // A load learns the tree afresh; only where a copy's id should stay is taken from before.
  const TreeKnowledge before = std::exchange(known, TreeKnowledge{});
  BoardsRead result;
  std::vector<DiskNode> nodes = scan(root, ReadNotes{&result.keptAsidePaths, &result.leftUnread}, before);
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
  std::vector<DiskNode*> levels[3];
  collectLevel(nodes, 0, levels);
  for (int depth = 0; depth < 3; ++depth) {
    for (const DiskNode* node : levels[depth]) {
      known.ids[depth].insert(node->id);
      known.folders[depth].insert(node->id, node->folder);
    }
  }
  const ReadNotes notes{&result.keptAsidePaths, &result.leftUnread};
  bool moduleMetaLeftUnread = false;
  const Json moduleMeta = readMeta(boards, notes, moduleMetaLeftUnread);
  for (const DiskNode* space : orderNodes(nodes, readStringList(jsonField(moduleMeta, "workspaceOrder")))) {
    result.workspaces.push_back(readWorkspace(*space, notes, known));
  }
  if (migrateLegacyDefaultWorkspaces(result.workspaces)) write(root, result.workspaces);
  return result;
}

void BoardsModuleStorage::write(const QString& root, const std::vector<TaskWorkspace>& workspaces) {
  const std::lock_guard lock(knowledgeMutex());
  TreeKnowledge& known = knowledgeOf(QFileInfo(boardsFolderOf(root)).absoluteFilePath());
  std::optional<std::vector<TaskWorkspace>> written = std::exchange(known.written, std::nullopt);
  if (written) {
    if (const auto tasks = changedTasksOnly(*written, workspaces, known)) {
      TreeWriter(root, workspaces, known).runForTasks(tasks->tasks, tasks->reordered);
      known.written = workspaces;
      return;
    }
  }
  TreeWriter(root, workspaces, known).run();
  known.written = workspaces;
}
