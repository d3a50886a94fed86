#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <numeric>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "base/clock.h"
#include "base/date_time.h"
#include "features/notes/infrastructure/notes_document_text.h"
#include "features/notes/infrastructure/notes_module_storage.h"
#include "features/notes/infrastructure/note_asset_references.h"
#include "features/notes/infrastructure/notes_dates.h"
#include "features/notes/infrastructure/notes_files.h"
#include "features/notes/infrastructure/notes_paths.h"
#include "features/notes/infrastructure/notes_storage_internal.h"

using namespace notes_fs;

namespace {

// File reads of one scan run side by side on this pool, never more than 32 at a time.
QThreadPool* notesScanPool() {
  static QThreadPool* pool =
      makeWorkerPool(QStringLiteral("verdalis-notes-scan"), std::clamp(QThread::idealThreadCount() * 2, 4, 32));
  return pool;
}


QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

struct FolderTask {
  QString path;
  QString id;
  QString name;
  std::optional<QString> parentId;
  bool inTrash = false;
};

struct FileTask {
  QString path;
  QString folderId;
  bool inTrash = false;
};

struct Walk {
  QString rootPath;
  std::vector<FolderTask> folders;
  std::vector<FileTask> files;
  QStringList skipped;

  void folder(const QString& directory, const QString& parentId, bool inTrash) {
    const int fault = injectedReadFault(directory);
    DIR* handle = fault != 0 ? nullptr : ::opendir(QFile::encodeName(directory).constData());
    if (handle == nullptr) {
      skipped.append(directory + QStringLiteral(": ") + errnoText(fault != 0 ? fault : errno));
      return;
    }
    std::vector<std::pair<QString, unsigned char>> entries;
    while (const dirent* entry = ::readdir(handle)) {
      const QString name = QFile::decodeName(entry->d_name);
      if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        continue;
      }
      // A name that does not survive decoding cannot be opened again by its text, and could
      // even name another file: it is left out, with a word in the log.
      if (QFile::encodeName(name) != QByteArray(entry->d_name)) {
        skipped.append(PathUtils::join(directory, name) + QStringLiteral(": the name is not valid UTF-8"));
        continue;
      }
      entries.emplace_back(name, entry->d_type);
    }
    ::closedir(handle);
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, type] : entries) {
      this->entry(PathUtils::join(directory, name), name, type, parentId, inTrash);
    }
  }

  void entry(const QString& path, const QString& name, unsigned char type, const QString& parentId, bool inTrash) {
    bool directory = type == DT_DIR;
    bool regular = type == DT_REG;
    QString other;  // why an entry that is neither a folder nor a readable file is left out
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat own {};
      if (::lstat(QFile::encodeName(path).constData(), &own) != 0) {
        skipped.append(path + QStringLiteral(": ") + errnoText(errno));
        return;
      }
      directory = S_ISDIR(own.st_mode);
      regular = S_ISREG(own.st_mode);
      if (S_ISLNK(own.st_mode)) {
        // Linked files are read; linked folders are never entered (they may loop).
        struct stat target {};
        if (::stat(QFile::encodeName(path).constData(), &target) != 0) {
          other = QStringLiteral("link to nothing readable: ") + errnoText(errno);
        } else if (S_ISDIR(target.st_mode)) {
          other = QStringLiteral("linked folder, not entered");
        } else if (S_ISREG(target.st_mode)) {
          regular = true;
        } else {
          other = QStringLiteral("link to something that is not a file");
        }
      } else if (!directory && !regular) {
        other = QStringLiteral("not a file or folder");
      }
    } else if (!directory && !regular) {
      other = QStringLiteral("not a file or folder");
    }
    if (!inTrash && name == kTrashName) {
      if (directory) {
        folder(path, kNotesRootId, true);
      }
      return;
    }
    if (isHiddenHelperFile(name)) {
      return;
    }
    if (!other.isEmpty()) {
      skipped.append(path + QStringLiteral(": ") + other);
      return;
    }
    if (directory) {
      const QString id = StorageFs::relativePathFromRoot(rootPath, path);
      folders.push_back(FolderTask{path, id, name,
                                   parentId == kNotesRootId ? std::nullopt : std::optional<QString>(parentId),
                                   inTrash});
      folder(path, id, inTrash);
    } else if (regular) {
      files.push_back(FileTask{path, parentId, inTrash});
    }
  }
};

struct FolderRead {
  std::optional<NoteFolder> folder;
  QString problem;
};

FolderRead readFolder(const FolderTask& task) {
  struct stat st {};
  if (::stat(QFile::encodeName(task.path).constData(), &st) != 0) {
    return {std::nullopt, task.path + QStringLiteral(": ") + errnoText(errno)};
  }
  const QString changed = localTimestampLabel(st.st_ctim);
  const Json meta = StorageFs::readJsonIfExists(folderMetaFile(task.path));
  NoteFolder folder;
  folder.id = task.id;
  folder.name = task.name;
  folder.parentId = task.parentId;
  const QString created = readJsonTrimmed(meta, "createdAt");
  folder.createdAt = created.isEmpty() ? changed : storedDateLabel(created);
  if (task.inTrash) {
    folder.trashedAt = trashedAtLabel(meta, changed);
  }
  return {folder, QString()};
}

struct FileRead {
  std::optional<NoteEntry> entry;
  QString problem;  // why it is missing, or what part of it could not be read
};

FileRead readFile(const QString& rootPath, const FileTask& task) {
  try {
    FileRead read;
    read.entry = notes_storage_internal::readNoteEntryAt(rootPath, task.path, task.folderId, task.inTrash,
                                                         &read.problem);
    return read;
  } catch (const std::exception& e) {
    return {std::nullopt, task.path + QStringLiteral(": ") + QString::fromUtf8(e.what())};
  }
}

// --- seed ------------------------------------------------------------------------------------

QString createSeedNativeNote(const QString& rootPath, const QString& title, const QString& documentText,
                             const QDateTime& createdAt, const QString& folderId, const QDateTime& updatedAt,
                             bool starred = false) {
  const QString directory = directoryPathForFolder(rootPath, folderId);
  makeDirectories(directory);
  const QString fileName =
      StorageFs::nextAvailableName(directory, StorageFs::sanitizeFileSystemName(title) + QStringLiteral(".note"), false);
  const QString file = PathUtils::join(directory, fileName);
  StorageFs::writeTextFile(file, documentText);
  notes_storage_internal::writeNativeMeta(sidecarPath(file), createdAt, starred, updatedAt);
  return StorageFs::relativePathFromRoot(rootPath, file);
}

const QString kToolkit = QStringLiteral("Qt");

struct SeedFolder {
  QString name;
  int parent;  // index into the folder table, -1 for the notes root
};

struct SeedNote {
  QString title;
  int folder;  // index into the folder table
  qint64 createdAgo;  // seconds before now
  qint64 updatedAgo;
  bool starred;
  std::vector<Json> blocks;
};

const std::vector<SeedFolder>& seedFolders() {
  static const std::vector<SeedFolder> folders = {
      {QStringLiteral("收集箱"), -1}, {QStringLiteral("项目"), -1},   {QStringLiteral("版本规划"), 1},
      {QStringLiteral("会议记录"), -1}, {QStringLiteral("知识库"), -1}, {kToolkit, 4},
  };
  return folders;
}

const std::vector<SeedNote>& seedNotes() {
  static const QString knowledgeTitle = kToolkit + QStringLiteral(" 笔记结构说明");
  static const std::vector<SeedNote> notes = {
      {QStringLiteral("从这里开始"), 0, 1080, 0, true,
       {headingBlockJson("welcome-h1", "收集箱使用建议"),
        paragraphBlockJson("welcome-p1", "这里会按本地目录保存笔记，你可以先把临时想法、会议要点和待整理资料放进收集箱。"),
        paragraphBlockJson("welcome-p2", "后续再把内容移动到项目、会议记录或知识库，目录结构会更稳定。"),
        paragraphBlockJson("welcome-p3", "这些示例内容只是占位，直接删改即可。")}},
      {QStringLiteral("本周推进示例"), 2, 97200, 28800, false,
       {headingBlockJson("project-h1", "本周推进示例"),
        paragraphBlockJson("project-p1", "目标：把笔记管理从“能用”推进到“默认就好用”。"),
        paragraphBlockJson("project-p2", "本周重点：补默认目录、补示例笔记、补空状态引导。"),
        paragraphBlockJson("project-p3", "验收标准：首次进入笔记模块时，左侧目录树不是空白，用户能立刻看懂怎么开始。")}},
      {QStringLiteral("周会纪要模板"), 3, 180000, 100800, false,
       {headingBlockJson("meeting-h1", "周会纪要模板"), paragraphBlockJson("meeting-p1", "时间：填写会议时间"),
        paragraphBlockJson("meeting-p2", "参与人：填写参会成员"),
        paragraphBlockJson("meeting-p3", "结论：记录本次会议确认的事项和风险"),
        paragraphBlockJson("meeting-p4", "下一步：补充负责人、截止时间和后续动作")}},
      {knowledgeTitle, 5, 259200, 194400, false,
       {headingBlockJson("knowledge-h1", knowledgeTitle),
        paragraphBlockJson("knowledge-p1", "原生笔记使用 blocks_v1 结构保存，适合后续继续扩展富文本、附件和嵌入内容。"),
        paragraphBlockJson("knowledge-p2", "目录结构建议保持稳定：收集箱负责快速落地，项目目录负责推进中的内容，知识库负责长期沉淀。"),
        paragraphBlockJson("knowledge-p3", "当一篇笔记从临时记录变成长期资料时，再移动到更明确的主题目录里。")}},
  };
  return notes;
}

// The seed's entries as paths below the notes folder.
QStringList seedFolderPaths() {
  QStringList paths;
  for (const SeedFolder& folder : seedFolders()) {
    paths.append(folder.parent < 0 ? folder.name : paths[folder.parent] + u'/' + folder.name);
  }
  return paths;
}

QString seedNotePath(const QStringList& folderPaths, const SeedNote& note) {
  return folderPaths[note.folder] + u'/' + StorageFs::sanitizeFileSystemName(note.title) + QStringLiteral(".note");
}

// Non-hidden entries below a directory, as paths relative to it; none when it cannot be listed.
std::optional<QStringList> visibleEntries(const QString& directory, const QString& prefix = QString()) {
  if (injectedReadFault(directory) != 0) {
    return std::nullopt;
  }
  DIR* handle = ::opendir(QFile::encodeName(directory).constData());
  if (handle == nullptr) {
    return std::nullopt;
  }
  QStringList found;
  std::vector<std::pair<QString, bool>> children;
  while (const dirent* entry = ::readdir(handle)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || isHiddenHelperFile(name)) {
      continue;
    }
    children.emplace_back(name, entry->d_type == DT_DIR);
  }
  ::closedir(handle);
  for (const auto& [name, isDir] : children) {
    const QString relative = prefix.isEmpty() ? name : prefix + u'/' + name;
    found.append(relative);
    if (isDir) {
      std::optional<QStringList> inner = visibleEntries(PathUtils::join(directory, name), relative);
      if (!inner) {
        return std::nullopt;
      }
      found.append(*inner);
    }
  }
  return found;
}

// Seeds an empty notes folder, and completes a seed that was cut short: a folder holding only
// part of the seed's folders and notes, and nothing else. A folder that cannot be listed may
// well hold the user's notes: it is never touched.
void seedOrCompleteDefaultContent(const QString& rootPath, const QString& notesDirectory) {
  const std::optional<QStringList> entries = visibleEntries(notesDirectory);
  if (!entries) {
    return;
  }
  const QStringList folderPaths = seedFolderPaths();
  QStringList seedPaths = folderPaths;
  for (const SeedNote& note : seedNotes()) {
    seedPaths.append(seedNotePath(folderPaths, note));
  }
  for (const QString& entry : *entries) {
    if (!seedPaths.contains(entry)) {
      return;  // the user's own content: never added to
    }
  }
  if (entries->size() == seedPaths.size()) {
    return;
  }
  const QDateTime now = currentLocalDateTime();
  QStringList folderIds;
  for (int i = 0; i < static_cast<int>(seedFolders().size()); ++i) {
    const SeedFolder& folder = seedFolders()[static_cast<size_t>(i)];
    const QString directory = PathUtils::join(notesDirectory, folderPaths[i]);
    if (entries->contains(folderPaths[i])) {
      folderIds.append(StorageFs::relativePathFromRoot(rootPath, directory));
    } else {
      folderIds.append(notes_storage_internal::createFolderSync(
          rootPath, folder.name, folder.parent < 0 ? std::nullopt : std::optional<QString>(folderIds[folder.parent])));
    }
  }
  for (const SeedNote& note : seedNotes()) {
    const QString file = PathUtils::join(notesDirectory, seedNotePath(folderPaths, note));
    const QDateTime createdAt = now.addSecs(-note.createdAgo);
    const QDateTime updatedAt = now.addSecs(-note.updatedAgo);
    if (isFile(file)) {
      // Written before the cut, its sidecar perhaps not.
      if (!isFile(sidecarPath(file))) {
        notes_storage_internal::writeNativeMeta(sidecarPath(file), createdAt, note.starred, updatedAt);
      }
      continue;
    }
    Json blocks = Json::array();
    for (const Json& block : note.blocks) {
      blocks.push_back(block);
    }
    createSeedNativeNote(rootPath, note.title, blocksDocumentText(blocks), createdAt,
                         folderIds[note.folder], updatedAt, note.starred);
  }
}

template <typename T, typename Key>
void sortDescending(std::vector<T>& list, Key key) {
  std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) { return key(b) < key(a); });
}

}  // namespace

NotesModuleStorage::ScanResult NotesModuleStorage::scan(const QString& rootPath) {
  const QString notes = notesDirectory(rootPath);
  makeDirectories(notes);
  seedOrCompleteDefaultContent(rootPath, notes);

  Walk walk;
  walk.rootPath = rootPath;
  walk.folder(notes, kNotesRootId, false);

  ScanResult result;
  result.skipped = walk.skipped;
  // Each slot is written by one worker only, so the results need no lock and keep walk order.
  std::vector<FolderRead> folders(walk.folders.size());
  std::vector<FileRead> files(walk.files.size());
  std::vector<std::size_t> folderSlots(folders.size());
  std::vector<std::size_t> fileSlots(files.size());
  std::iota(folderSlots.begin(), folderSlots.end(), 0);
  std::iota(fileSlots.begin(), fileSlots.end(), 0);
  QtConcurrent::blockingMap(notesScanPool(), folderSlots,
                            [&](std::size_t i) { folders[i] = readFolder(walk.folders[i]); });
  QtConcurrent::blockingMap(notesScanPool(), fileSlots,
                            [&](std::size_t i) { files[i] = readFile(rootPath, walk.files[i]); });

  NotesSnapshot& snapshot = result.snapshot;
  snapshot.notes.reserve(files.size());
  snapshot.folders.reserve(folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (!folders[i].folder) {
      result.skipped.append(folders[i].problem);
      continue;
    }
    (walk.folders[i].inTrash ? snapshot.trashFolders : snapshot.folders).push_back(std::move(*folders[i].folder));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].problem.isEmpty()) {
      result.skipped.append(files[i].problem);
    }
    if (!files[i].entry) {
      continue;
    }
    NoteEntry& entry = *files[i].entry;
    if (!walk.files[i].inTrash) {
      snapshot.notes.push_back(std::move(entry));
    } else if (!entry.trashedAt.isEmpty()) {
      snapshot.trashNotes.push_back(std::move(entry));
    }
  }
  std::stable_sort(snapshot.folders.begin(), snapshot.folders.end(),
                   [](const NoteFolder& a, const NoteFolder& b) { return a.name < b.name; });
  sortDescending(snapshot.notes, [](const NoteEntry& e) { return e.updatedAt; });
  sortDescending(snapshot.trashFolders, [](const NoteFolder& f) { return f.trashedAt; });
  sortDescending(snapshot.trashNotes, [](const NoteEntry& e) { return e.trashedAt; });
  return result;
}

QCoro::Task<NotesSnapshot> NotesModuleStorage::read(QString rootPath) {
  auto result = std::make_shared<ScanResult>();
  auto task = DiagnosticLog::measure(
      QStringLiteral("notes.scan"),
      [rootPath, result]() -> QCoro::Task<void> {
        return runOn(fileIoPool(), [rootPath, result] { *result = scan(rootPath); });
      },
      [result] {
        Json fields = Json::object();
        fields["notes"] = result->snapshot.notes.size();
        fields["folders"] = result->snapshot.folders.size();
        fields["trashNotes"] = result->snapshot.trashNotes.size();
        fields["trashFolders"] = result->snapshot.trashFolders.size();
        return fields;
      });
  co_await std::move(task);
  // Each problem is logged the first time a scan meets it, not again on every refresh.
  static QSet<QString> logged;
  for (const QString& problem : std::as_const(result->skipped)) {
    if (!logged.contains(problem)) {
      logged.insert(problem);
      DiagnosticLog::error(QStringLiteral("notes.scan"), QStringLiteral("skipped ") + problem);
    }
  }
  co_return std::move(result->snapshot);
}

QCoro::Task<QString> NotesModuleStorage::readContent(QString rootPath, QString relativePath) {
  auto task = runOn(fileIoPool(), [rootPath, relativePath] {
    const QString file = notes_storage_internal::pathForId(rootPath, relativePath);
    QFile handle(file);
    if (!handle.open(QIODevice::ReadOnly)) {
      throw FileSystemError(QStringLiteral("read"), file, errno ? errno : EIO);
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return QString(decoder(handle.readAll()));
  });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<NoteEntry>> NotesModuleStorage::readNoteEntry(QString rootPath,
                                                                        QString relativePath,
                                                                        QString folderId, bool inTrash) {
  auto task = runOn(fileIoPool(), [=]() -> std::optional<NoteEntry> {
    const QString file = PathUtils::join(rootPath, relativePath);
    if (!isFile(file)) {
      return std::nullopt;
    }
    return notes_storage_internal::readNoteEntryAt(rootPath, file, folderId, inTrash);
  });
  co_return co_await std::move(task);
}
