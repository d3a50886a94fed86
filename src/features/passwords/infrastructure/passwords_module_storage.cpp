/*
 * Keeps the vault index, meta.json, and one KDBX file per vault under passwords/secure. read
 * returns the whole state with the session's generation; write takes that generation back and does
 * nothing once it has moved on. unlock, set-up, import and migration do their slow password work
 * first, then take storeMutex, read the index again and open the session or advance it. Vault
 * files are written before the index that names them, so a failed save leaves the old index in
 * place.
 */
#include "features/passwords/infrastructure/passwords_module_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <sys/stat.h>

#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "base/unique_clock.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/master_password_hash.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "features/passwords/infrastructure/passwords_vault_files.h"

namespace {

const QString kKdbxExtension = QStringLiteral(".kdbx");
// QString::size counts UTF-16 units, not bytes, so this is a different measure from bcrypt's limit
// of 72 UTF-8 bytes.
constexpr int kMinimumNewMasterPasswordLength = 8;

using passwords_vault_files::readFileBytes;

// Writes and the parts of the gate that change the store or the session take turns; the key
// derivations of unlock, import and migration run before, outside it, so a slow one never
// holds a save.
std::mutex& storeMutex() {
  // Not recursive: code that holds it must not call read, write or a gate function that locks it.
  // migrateLegacyToKdbx therefore calls initializeSecureStore before taking the lock itself.
  static std::mutex mutex;
  return mutex;
}

QString indexTypeErrorText() { return QStringLiteral("密码索引文件格式错误。"); }

// A text under key of the index: missing or null is empty, another type fails the read.
QString indexText(const Json& object, const char* key) {
  const Json* value = jsonField(object, key);
  if (value == nullptr || value->is_null()) {
    return QString();
  }
  if (!value->is_string()) {
    throw PasswordsStoreError(indexTypeErrorText());
  }
  return fromJsonString(*value).trimmed();
}

// Null stands for a missing or null list, which metadataFromJson reads as empty; any other type
// fails the read.
const Json* indexList(const Json& object, const char* key) {
  const Json* value = jsonField(object, key);
  if (value == nullptr || value->is_null()) {
    return nullptr;
  }
  if (!value->is_array()) {
    throw PasswordsStoreError(indexTypeErrorText());
  }
  return value;
}

// Names already taken, compared without regard to case.
class TakenNames {
 public:
  // Case is ignored, as in the session's file keys, so "Bank.kdbx" and "bank.kdbx" count as one
  // file.
  bool contains(const QString& name) const { return names_.contains(name.toLower()); }
  void add(const QString& name) { names_.insert(name.toLower()); }

  // The name, or "<stem> 2<ext>", "<stem> 3<ext>"... the first that is neither taken nor on disk.
  QString unique(const QString& folder, const QString& name) const {
    const QString extension = StorageFs::extensionOf(name);
    const QString stem = name.left(name.size() - extension.size());
    // With "Bank.kdbx" taken and "Bank 2.kdbx" on disk the answer is "Bank 3.kdbx". The name is
    // not reserved here; a caller that needs more names has to add it.
    for (qint64 n = 1;; ++n) {
      const QString candidate = n > 1 ? stem + u' ' + QString::number(n) + extension : name;
      if (!contains(candidate) && !QFileInfo::exists(PathUtils::join(folder, candidate))) {
        return candidate;
      }
    }
  }

 private:
  QSet<QString> names_;
};

// The index records of a vault list: each vault keeps the file its record already has (its own
// storageFileName, else the file the previous index gave its id); a new vault gets the derived
// name, made unique against the other vaults, the previous index and the disk.
std::vector<PasswordVaultIndexRecord> recordsFor(const QString& secureDir, const std::vector<PasswordVault>& vaults,
                                                 const PasswordsStorageMetadata& previous, const QString& format) {
  QHash<QString, QString> previousFiles;
  TakenNames taken;
  for (const PasswordVaultIndexRecord& record : previous.vaults) {
    // Names that could lead out of the secure folder are not carried over to a vault.
    if (PasswordsModuleStorage::isPlainFileName(record.fileName)) {
      previousFiles.insert(record.id, record.fileName);
    }
  }
  std::vector<PasswordVaultIndexRecord> records;
  records.reserve(vaults.size());
  std::vector<int> unnamed;
  for (const PasswordVault& vault : vaults) {
    PasswordVaultIndexRecord record;
    record.id = vault.id;
    record.name = vault.name;
    record.description = vault.description;
    record.format = format.isEmpty() ? vault.format : format;
    QString name = vault.storageFileName.trimmed();
    if (!PasswordsModuleStorage::isPlainFileName(name)) {
      name = previousFiles.value(vault.id);
    }
    // The first vault to claim a name keeps it. A second vault with the same name is treated like
    // a new one, so two vaults cannot write to one file.
    if (!name.isEmpty() && !taken.contains(name)) {
      record.fileName = name;
      taken.add(name);
    } else {
      // Naming waits until each kept name is known; a derived name could otherwise take the file
      // of a vault later in the list.
      unnamed.push_back(static_cast<int>(records.size()));
    }
    records.push_back(std::move(record));
  }
  // The previous index's names join only now. Added before the loop above, they would make each
  // vault's own file look taken. Added here, they keep a new vault off the file of a vault that is
  // being dropped.
  for (const PasswordVaultIndexRecord& record : previous.vaults) {
    taken.add(record.fileName);
  }
  for (int index : unnamed) {
    PasswordVaultIndexRecord& record = records[static_cast<std::size_t>(index)];
    // records and vaults have the same order and length, so one index serves both.
    record.fileName = taken.unique(secureDir, PasswordsModuleStorage::vaultFileNameFor(vaults[static_cast<std::size_t>(index)]));
    taken.add(record.fileName);
  }
  return records;
}

PasswordsStorageMetadata metadataWith(const PasswordsStorageMetadata& previous,
                                      std::vector<PasswordVaultIndexRecord> records) {
  PasswordsStorageMetadata next;
  next.storageMode = PasswordStorageMode::kdbxVaults;
  for (const PasswordVaultIndexRecord& record : records) {
    // The order is rebuilt from the records, so the two lists of the index cannot disagree.
    next.vaultOrder.push_back(record.id);
  }
  next.vaults = std::move(records);
  next.masterPasswordHash = previous.masterPasswordHash;
  return next;
}

// The pointers lead into the caller's vector, which must stay alive and unchanged while they are
// used.
std::vector<const PasswordEntry*> entriesOfVault(const std::vector<PasswordEntry>& entries, const QString& vaultId) {
  std::vector<const PasswordEntry*> own;
  for (const PasswordEntry& entry : entries) {
    if (entry.vaultId == vaultId) {
      own.push_back(&entry);
    }
  }
  return own;
}

// A vault's entries from its opened file: the ones the session decoded from these very bytes
// for this vault when it has them (a reload right after an unlock or a read), else decoded now.
std::vector<PasswordEntry> decodedEntries(const PasswordVaultIndexRecord& record,
                                          const passwords_vault_files::Opened& opened) {
  std::optional<VaultFileMemo> memo = PasswordsModuleSession::memoFor(record.fileName);
  // The same database object means the same content, so a pointer comparison is enough. The id
  // must match as well, because the decoded entries carry it as their vaultId.
  if (memo && memo->database == opened.database && memo->entriesReadFor == record.id) {
    // memoFor returned a copy, so moving the entries out does not empty the session's memo.
    return std::move(memo->entries);
  }
  return PasswordsModuleStorage::entriesOf(*opened.database, record.id);
}

// The secure snapshot with the session open: every vault file's entries. The session keeps
// each file's content for the saves that follow. earlier: files an unlock already opened.
PasswordsSnapshot readOpenSnapshot(const QString& root, const PasswordsStorageMetadata& metadata,
                                   const QString& password,
                                   const std::map<QString, passwords_vault_files::Opened>& earlier = {}) {
  PasswordsSnapshot snapshot;
  const std::vector<passwords_vault_files::Opened> opened = passwords_vault_files::openFiles(
      PasswordsModuleStorage::secureRootPath(root), metadata.vaults, password, earlier);
  // All failures are looked at before anything is remembered or returned: one vault that cannot be
  // opened fails the whole read instead of showing up as an empty vault.
  for (const passwords_vault_files::Opened& vault : opened) {
    if (vault.failure) {
      std::rethrow_exception(vault.failure);
    }
  }
  for (std::size_t i = 0; i < metadata.vaults.size(); ++i) {
    const PasswordVaultIndexRecord& record = metadata.vaults[i];
    snapshot.vaults.push_back(record.toVault());
    // A vault whose file is missing is still listed, just without entries.
    if (!opened[i].present) {
      continue;
    }
    std::vector<PasswordEntry> entries = decodedEntries(record, opened[i]);
    // Has to come before the loop below, which moves the entries out.
    passwords_vault_files::rememberRead(record, opened[i], entries);
    for (PasswordEntry& entry : entries) {
      snapshot.entries.push_back(std::move(entry));
    }
  }
  return snapshot;
}

void removeVaultFile(const QString& secureDir, const QString& fileName) {
  // Deletion is limited to a plain name that ends in ".kdbx", so no text in the index can make
  // this remove meta.json or a file in another folder.
  if (!PasswordsModuleStorage::isPlainFileName(fileName) || !fileName.toLower().endsWith(kKdbxExtension)) {
    return;
  }
  const QString path = PathUtils::join(secureDir, fileName);
  // A file that is already gone is no failure. The memo is forgotten only after the delete, so a
  // failed one leaves the session's knowledge as it was.
  if (QFileInfo(path).isFile() && !QFile::remove(path)) {
    throw FileSystemError(QStringLiteral("delete"), path, EACCES);
  }
  PasswordsModuleSession::forget(fileName);
}

// Files the previous index named that none of the new records uses.
void removeDroppedVaultFiles(const QString& secureDir, const PasswordsStorageMetadata& previous,
                             const std::vector<PasswordVaultIndexRecord>& records) {
  TakenNames used;
  for (const PasswordVaultIndexRecord& record : records) {
    used.add(record.fileName);
  }
  for (const PasswordVaultIndexRecord& record : previous.vaults) {
    // The comparison ignores case, so a record whose file name changed only in case does not get
    // its file deleted.
    if (!used.contains(record.fileName)) {
      removeVaultFile(secureDir, record.fileName);
    }
  }
}

// The module's folders are for this user alone: made so, and closed when found open.
void makeFolder(const QString& path) {
  // An existing folder keeps its mode here; restrictFileModes is what closes one that is open to
  // others.
  if (QFileInfo(path).isDir()) {
    return;
  }
  ensureFolder(QFileInfo(path).path());
  // The mode is given at creation, so the folder is at no moment open to group or others. EEXIST
  // means that something else made it after the check above.
  if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
    throw FileSystemError(QStringLiteral("create folder"), path, errno);
  }
}

void makePrivateFolders(const QString& root) {
  makeFolder(PasswordsModuleStorage::passwordsRootPath(root));
  makeFolder(PasswordsModuleStorage::secureRootPath(root));
}

// A damaged index is copied aside before a new one replaces it: the user set up, imported or
// migrated knowing of it. One that cannot even be copied is not replaced at all.
void keepUnreadableIndexAside(const QString& root) {
  // Has to run before writeSecureMetadata, which replaces the file. A missing, blank or
  // well-formed index has no damage and needs no copy.
  const PasswordsIndexRead index = PasswordsModuleStorage::readSecureIndex(root);
  if (index.damage.isEmpty()) {
    return;
  }
  const QString file = PasswordsModuleStorage::secureMetadataFile(root);
  if (StorageFs::readRegularFile(file).ok()) {
    const QString copy = StorageFs::keepAside(file);
    DiagnosticLog::error(QStringLiteral("passwords.corrupt"),
                         QStringLiteral("unreadable index kept aside as %1").arg(copy));
    return;
  }
  throw PasswordsStoreError(QStringLiteral("密码索引文件无法读取，未做任何修改：") + index.damage, file);
}

// Vault files an index written here named before they existed (a vault made while the module
// was locked): the first write with the module open makes them, even empty. A file that was
// named but missing when this program came to it is another matter: it is not made anew empty.
std::mutex& awaitedMutex() {
  static std::mutex mutex;
  return mutex;
}
QSet<QString>& awaitedFiles() {
  static QSet<QString> files;
  return files;
}
void awaitFiles(const QString& secureDir, const std::vector<PasswordVaultIndexRecord>& records,
                const PasswordsStorageMetadata& previous) {
  const std::lock_guard lock(awaitedMutex());
  for (const PasswordVaultIndexRecord& record : records) {
    const bool named = std::any_of(previous.vaults.begin(), previous.vaults.end(),
                                   [&](const PasswordVaultIndexRecord& old) { return old.id == record.id; });
    // Marks a file only when the previous index did not know the vault and nothing lies at the
    // path, so an older vault whose file has vanished gets no mark.
    if (!named && !QFileInfo::exists(PathUtils::join(secureDir, record.fileName))) {
      awaitedFiles().insert(PathUtils::join(secureDir, record.fileName));
    }
  }
}
bool takeAwaitedFile(const QString& path) {
  const std::lock_guard lock(awaitedMutex());
  // Taking removes the mark, so it answers true once. The marks live in memory and end with the
  // process.
  return awaitedFiles().remove(path);
}

// The index records whose vault file is left alone, with their place in the index.
std::vector<std::pair<std::size_t, PasswordVaultIndexRecord>> recordsLeftAlone(const QString& root,
                                                                               const PasswordsStorageMetadata& index) {
  std::vector<std::pair<std::size_t, PasswordVaultIndexRecord>> kept;
  for (std::size_t i = 0; i < index.vaults.size(); ++i) {
    const VaultFileProblem problem = PasswordsModuleStorage::vaultFileProblem(root, index.vaults[i]);
    // A missing file does not count as left alone: a save may create it, while these two kinds
    // must be neither replaced nor deleted.
    if (problem == VaultFileProblem::notRegular || problem == VaultFileProblem::outside) {
      kept.emplace_back(i, index.vaults[i]);
    }
  }
  return kept;
}

// The index without the records whose vault file is left alone.
PasswordsStorageMetadata withoutRecordsLeftAlone(const QString& root, PasswordsStorageMetadata index) {
  std::vector<PasswordVaultIndexRecord> usable;
  for (PasswordVaultIndexRecord& record : index.vaults) {
    const VaultFileProblem problem = PasswordsModuleStorage::vaultFileProblem(root, record);
    if (problem != VaultFileProblem::notRegular && problem != VaultFileProblem::outside) {
      usable.push_back(std::move(record));
    }
  }
  index.vaults = std::move(usable);
  return index;
}

// The records left alone go back to their places, as they were: nothing of them is lost.
void putBackRecordsLeftAlone(std::vector<PasswordVaultIndexRecord>& records,
                             const std::vector<std::pair<std::size_t, PasswordVaultIndexRecord>>& kept,
                             const std::vector<PasswordVault>& vaults) {
  // The places rise from one kept record to the next, so each insert lands where the record stood.
  // Take an index A, B, C with B left alone: records holds A, C, and B goes back in at 1. The min
  // covers a list that has become shorter.
  for (const auto& [place, record] : kept) {
    const bool listed =
        std::any_of(vaults.begin(), vaults.end(), [&](const PasswordVault& v) { return v.id == record.id; });
    // A vault that the state itself lists already has a record, and a second one with the same id
    // must not appear.
    if (!listed) {
      records.insert(records.begin() + static_cast<std::ptrdiff_t>(std::min(place, records.size())), record);
    }
  }
}

void refuseExistingStore(const PasswordsStorageMetadata& metadata) {
  if (metadata.storageMode == PasswordStorageMode::kdbxVaults) {
    throw PasswordsStoreError(QStringLiteral("密码库已经初始化。"));
  }
}

}  // namespace

// ---- records -----------------------------------------------------------------------------------

PasswordVault PasswordVaultIndexRecord::toVault() const {
  PasswordVault vault;
  vault.id = id;
  vault.name = name;
  vault.description = description;
  vault.format = format;
  // Carries the file name through the state, so the next write finds the same file even after the
  // vault was renamed.
  vault.storageFileName = fileName;
  return vault;
}

Json PasswordVaultIndexRecord::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["description"] = ::toJson(description);
  json["fileName"] = ::toJson(fileName);
  json["format"] = ::toJson(format);
  return json;
}

// ---- paths and the index -------------------------------------------------------------------------

QString PasswordsModuleStorage::passwordsRootPath(const QString& root) {
  return PathUtils::join(root, QStringLiteral("passwords"));
}

QString PasswordsModuleStorage::secureRootPath(const QString& root) {
  return PathUtils::join(passwordsRootPath(root), QStringLiteral("secure"));
}

QString PasswordsModuleStorage::secureMetadataFile(const QString& root) {
  return PathUtils::join(secureRootPath(root), QStringLiteral("meta.json"));
}

// A value of the wrong type throws here, whereas readSecureIndex reports it as damage.
PasswordsStorageMetadata PasswordsModuleStorage::readSecureMetadata(const QString& root) {
  return metadataFromJson(StorageFs::readJsonIfExists(secureMetadataFile(root)));
}

// Reports a damaged index through damage instead of throwing, with the metadata left at its
// defaults. Those look the same as for a store that was never set up, so whoever goes on to write
// has to check damage first.
PasswordsIndexRead PasswordsModuleStorage::readSecureIndex(const QString& root) {
  PasswordsIndexRead out;
  const QString file = secureMetadataFile(root);
  const StorageFs::FileRead read = StorageFs::readRegularFile(file);
  if (read.status == StorageFs::FileRead::Status::missing) {
    return out;
  }
  if (!read.ok()) {
    out.damage = read.problem(file);
    return out;
  }
  // A blank file is treated like a missing one: no damage and default metadata.
  if (read.bytes.trimmed().isEmpty()) {
    return out;
  }
  const std::optional<Json> parsed = parseJson(read.bytes);
  if (!parsed || !parsed->is_object()) {
    out.damage = file + QStringLiteral(": not a JSON object (cut short or damaged)");
    return out;
  }
  try {
    out.metadata = metadataFromJson(*parsed);
  } catch (const PasswordsStoreError&) {
    out.metadata = PasswordsStorageMetadata{};
    out.damage = file + QStringLiteral(": a value of the wrong type");
  }
  return out;
}

// Tells a file that is merely absent, which a save may create, from one that must be left alone.
// The name is checked first, before it is joined to a path.
VaultFileProblem PasswordsModuleStorage::vaultFileProblem(const QString& root, const PasswordVaultIndexRecord& record) {
  if (record.fileName.isEmpty()) {
    return VaultFileProblem::missing;  // no file yet; a write names one
  }
  if (!isPlainFileName(record.fileName)) {
    return VaultFileProblem::outside;
  }
  const QString secureDir = secureRootPath(root);
  const QString path = PathUtils::join(secureDir, record.fileName);
  const QFileInfo info(path);
  if (info.isSymLink()) {
    const QString target = info.canonicalFilePath();
    // A link whose target stays inside the secure folder is accepted. A dangling link has an empty
    // canonical path, so it passes here and comes out as missing from the stat below.
    if (!target.isEmpty() && !PathUtils::isInside(QFileInfo(secureDir).canonicalFilePath(), target)) {
      return VaultFileProblem::outside;
    }
  }
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    // Errors such as a refused permission count as notRegular: the file may well exist, and
    // calling it missing would let a save put a new one in its place.
    return errno == ENOENT || errno == ENOTDIR ? VaultFileProblem::missing : VaultFileProblem::notRegular;
  }
  return S_ISREG(st.st_mode) ? VaultFileProblem::none : VaultFileProblem::notRegular;
}

QStringList PasswordsModuleStorage::storeProblems(const QString& root) {
  const PasswordsIndexRead index = readSecureIndex(root);
  // With a damaged index the records are unknown, so this single message replaces the check of
  // each vault.
  if (!index.damage.isEmpty()) {
    return {QStringLiteral("密码索引文件已损坏，程序没有改动它：%1。设置、导入或迁移时会先保留它的副本。")
                .arg(index.damage)};
  }
  QStringList problems;
  if (index.metadata.storageMode != PasswordStorageMode::kdbxVaults) {
    return problems;
  }
  for (const PasswordVaultIndexRecord& record : index.metadata.vaults) {
    const QString where = PathUtils::join(QStringLiteral("passwords/secure"), record.fileName);
    switch (vaultFileProblem(root, record)) {
      case VaultFileProblem::none:
        break;
      case VaultFileProblem::missing:
        // A record without a file name has not had a file yet, which is nothing to report.
        if (!record.fileName.isEmpty()) {
          problems.append(
              QStringLiteral("密码库“%1”的文件不存在：%2。程序不会另建空文件，在该密码库中保存条目时才会创建。")
                  .arg(record.name, where));
        }
        break;
      case VaultFileProblem::notRegular:
        problems.append(QStringLiteral("密码库“%1”的文件不是普通文件：%2。该密码库暂不载入，程序不会写入或删除它。")
                            .arg(record.name, where));
        break;
      case VaultFileProblem::outside:
        problems.append(
            QStringLiteral("密码库“%1”的文件不在 passwords/secure 中：%2。该密码库暂不载入，程序不会读写它。")
                .arg(record.name, record.fileName));
        break;
    }
  }
  return problems;
}

PasswordsStorageMetadata PasswordsModuleStorage::metadataFromJson(const Json& json) {
  PasswordsStorageMetadata metadata;
  metadata.storageMode = passwordStorageModeFromStorageName(indexText(json, "storageMode"));
  if (const Json* order = indexList(json, "vaultOrder")) {
    for (const Json& item : *order) {
      const QString text = (item.is_string() ? fromJsonString(item) : QString::fromStdString(item.dump())).trimmed();
      if (!text.isEmpty()) {
        metadata.vaultOrder.push_back(text);
      }
    }
  }
  if (const Json* vaults = indexList(json, "vaults")) {
    for (const Json& item : *vaults) {
      // An item that is no object is passed over, while a wrong type inside an object fails the
      // whole read through indexText.
      if (!item.is_object()) {
        continue;
      }
      PasswordVaultIndexRecord record;
      record.id = indexText(item, "id");
      record.name = indexText(item, "name");
      record.description = indexText(item, "description");
      record.fileName = indexText(item, "fileName");
      record.format = indexText(item, "format");
      if (record.format.isEmpty()) {
        record.format = QStringLiteral("kdbx");
      }
      metadata.vaults.push_back(std::move(record));
    }
  }
  metadata.masterPasswordHash = indexText(json, "masterPasswordHash");
  return metadata;
}

void PasswordsModuleStorage::writeSecureMetadata(const QString& root, const PasswordsStorageMetadata& metadata) {
  Json json = Json::object();
  json["schemaVersion"] = 2;
  json["storageMode"] = "kdbx-vaults";
  json["masterPasswordHash"] = ::toJson(metadata.masterPasswordHash);
  Json order = Json::array();
  Json vaults = Json::array();
  for (const PasswordVaultIndexRecord& record : metadata.vaults) {
    order.push_back(::toJson(record.id));
    vaults.push_back(record.toJson());
  }
  json["vaultOrder"] = order;
  json["vaults"] = vaults;
  makePrivateFolders(root);
  StorageFs::writeJsonIfChanged(secureMetadataFile(root), json, {}, StorageFs::kPrivateFileMode);
}

// Derives the name from both vault name and id: "Bank" with the id "v 1" gives "Bank-v_1.kdbx".
// Different vaults may still end up with one name, since the cut takes the tail where the id
// stands, so recordsFor passes the result through TakenNames::unique.
QString PasswordsModuleStorage::vaultFileNameFor(const PasswordVault& vault) {
  QString id = StorageFs::sanitizeFileSystemName(vault.id, QStringLiteral("id"));
  id.replace(u' ', u'_');
  // The whole name within the file system's limit, however long the vault's name is.
  const QString stem = StorageFs::sanitizeFileSystemName(vault.name, QStringLiteral("vault")) + u'-' + id;
  // The extension is added after the cut, so a long name cannot lose it.
  return StorageFs::cutToUtf8Bytes(stem, StorageFs::kNameByteLimit).trimmed() + kKdbxExtension;
}

// Backslashes are refused along with slashes, and so are the two dot names: what passes names a
// direct child of the folder it is joined to.
bool PasswordsModuleStorage::isPlainFileName(const QString& name) {
  return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/') &&
         !name.contains(u'\\');
}

// ---- whole-state read and write -------------------------------------------------------------------

PasswordsRead PasswordsModuleStorage::read(const QString& root, const std::vector<PasswordEntry>& fallbackEntries,
                                           const std::vector<PasswordVault>& fallbackVaults) {
  // Held for the whole read, so no save can change index or vault files between the steps.
  std::lock_guard store(storeMutex());
  PasswordsModuleSession::View session = PasswordsModuleSession::viewFor(root);
  PasswordsRead result;
  result.generation = session.generation;
  const PasswordsIndexRead index = readSecureIndex(root);
  if (!index.damage.isEmpty()) {
    result.leftAlone.append(index.damage);
  }
  for (const auto& [place, record] : recordsLeftAlone(root, index.metadata)) {
    result.leftAlone.append(PathUtils::join(secureRootPath(root), record.fileName) +
                            QStringLiteral(": vault file left alone (no regular file, or outside the store)"));
  }
  const PasswordsStorageMetadata metadata = withoutRecordsLeftAlone(root, index.metadata);
  // Any mode other than kdbxVaults is read as the older layout.
  if (metadata.storageMode != PasswordStorageMode::kdbxVaults) {
    result.snapshot = readLegacySnapshot(root, fallbackVaults, fallbackEntries);
  } else if (session.password) {
    result.snapshot = readOpenSnapshot(root, metadata, *session.password);
  } else {
    // Locked, the state shows the vaults by the index alone and holds no entries.
    for (const PasswordVaultIndexRecord& record : metadata.vaults) {
      result.snapshot.vaults.push_back(record.toVault());
    }
  }
  if (session.password) {
    // The copy normally shares the session's buffer, so this just drops a reference. If the
    // session was closed meanwhile, this may be the last holder, and the characters are
    // overwritten.
    wipeText(*session.password);
  }
  return result;
}

void PasswordsModuleStorage::write(const QString& root, const std::vector<PasswordVault>& vaults,
                                   const std::vector<PasswordEntry>& entries, quint64 generation) {
  std::lock_guard store(storeMutex());
  PasswordsModuleSession::View session = PasswordsModuleSession::viewFor(root);
  if (generation != session.generation) {
    // Read before an unlock, lock, import or migration: its vaults and entries are not what
    // the store now holds, and the reload that follows those brings the state that is.
    DiagnosticLog::event(QStringLiteral("passwords.staleWriteSkipped"));
    return;
  }
  // A damaged index is no store to write to: it stays as it is until the user acts.
  const PasswordsIndexRead index = readSecureIndex(root);
  const PasswordsStorageMetadata& previous = index.metadata;
  if (!index.damage.isEmpty() || previous.storageMode != PasswordStorageMode::kdbxVaults) {
    return;
  }
  // Taken from the index as it stands, because the places it records are places in that list.
  const auto leftAlone = recordsLeftAlone(root, previous);
  const QString secureDir = secureRootPath(root);
  makePrivateFolders(root);
  // Locked, the entries argument is not used: vaults can be added, renamed, reordered or dropped
  // in the index, and no vault file is written. The empty format lets each vault keep its own.
  if (!session.password) {
    std::vector<PasswordVaultIndexRecord> records = recordsFor(secureDir, vaults, previous, QString());
    awaitFiles(secureDir, records, previous);
    // Must come before removeDroppedVaultFiles: until the records are back, the files left alone
    // would look like files that no record uses.
    putBackRecordsLeftAlone(records, leftAlone, vaults);
    removeDroppedVaultFiles(secureDir, previous, records);
    writeSecureMetadata(root, metadataWith(previous, std::move(records)));
    return;
  }
  std::vector<PasswordVaultIndexRecord> records = recordsFor(secureDir, vaults, previous, QStringLiteral("kdbx"));
  // Every file's content as the save begins: an entry moved between vaults is found there.
  const std::map<QString, VaultFileMemo> memos = PasswordsModuleSession::memos();
  std::vector<PasswordVaultIndexRecord> written;
  std::vector<std::vector<const PasswordEntry*>> own;
  QStringList unwritten;
  for (const PasswordVaultIndexRecord& record : records) {
    std::vector<const PasswordEntry*> entriesOfRecord = entriesOfVault(entries, record.id);
    const QString path = PathUtils::join(secureDir, record.fileName);
    const VaultFileProblem problem = vaultFileProblem(root, record);
    if (problem == VaultFileProblem::notRegular || problem == VaultFileProblem::outside) {
      unwritten.append(path);  // became so since the read: never replaced
      continue;
    }
    const bool newVault = std::none_of(previous.vaults.begin(), previous.vaults.end(),
                                       [&](const PasswordVaultIndexRecord& old) { return old.id == record.id; });
    // takeAwaitedFile stands last because asking it uses up the mark; it is reached only when the
    // file is missing, the vault is empty and the index already knew it.
    if (problem == VaultFileProblem::missing && entriesOfRecord.empty() && !newVault && !takeAwaitedFile(path)) {
      continue;  // no empty file made anew: one comes once the vault has entries to hold
    }
    // written and own grow together, so the same position in both belongs to one vault.
    written.push_back(record);
    own.push_back(std::move(entriesOfRecord));
  }
  // If a save fails, the index is not rewritten and no dropped file is deleted; the password copy
  // is wiped on both ways out.
  try {
    passwords_vault_files::saveAll(secureDir, written, own, *session.password, memos);
  } catch (...) {
    wipeText(*session.password);
    throw;
  }
  wipeText(*session.password);
  putBackRecordsLeftAlone(records, leftAlone, vaults);
  // Runs only after all saves succeeded: an entry moved out of a dropped vault is then in its new
  // file before the old file goes.
  removeDroppedVaultFiles(secureDir, previous, records);
  writeSecureMetadata(root, metadataWith(previous, std::move(records)));
  // Reported at the very end, so one vault that could not be written does not keep the others and
  // the index from being saved.
  if (!unwritten.isEmpty()) {
    throw FileSystemError(QStringLiteral("write (left unwritten, not a regular file: %1)").arg(unwritten.join(u',')),
                          unwritten.first(), EINVAL);
  }
}

// ---- the gate --------------------------------------------------------------------------------------

PasswordModuleStatus PasswordsModuleStorage::inspect(const QString& root) {
  PasswordModuleStatus status;
  status.mode = readSecureIndex(root).metadata.storageMode;
  status.problems = storeProblems(root);
  // The walk through the folders is made only while no store exists; once there is one, leftover
  // old files do not ask for a migration.
  status.needsMigration = status.mode == PasswordStorageMode::none && hasLegacyPlaintext(root);
  status.unlocked = PasswordsModuleSession::unlockedFor(root);
  return status;
}

// False means there is no store, no hash or a wrong password. A vault file that fails to open
// throws instead, so the caller can tell a wrong password from a broken file.
bool PasswordsModuleStorage::unlock(const QString& root, const QString& password) {
  const PasswordsStorageMetadata metadata = withoutRecordsLeftAlone(root, readSecureIndex(root).metadata);
  if (metadata.storageMode != PasswordStorageMode::kdbxVaults || metadata.masterPasswordHash.isEmpty()) {
    return false;
  }
  if (!verifyMasterPassword(password, metadata.masterPasswordHash)) {
    return false;
  }
  // Every vault file is opened (key derivation included) before the session opens; one that
  // fails leaves the session closed.
  std::map<QString, passwords_vault_files::Opened> opened;
  const std::vector<passwords_vault_files::Opened> files =
      passwords_vault_files::openFiles(secureRootPath(root), metadata.vaults, password);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].failure) {
      std::rethrow_exception(files[i].failure);
    }
    // Keyed by the lowercase file name, as the session's memos are, so readOpenSnapshot can use
    // files opened here.
    opened.emplace(metadata.vaults[i].fileName.toLower(), files[i]);
  }
  std::lock_guard store(storeMutex());
  // The session has to be open before the snapshot is read, because remember drops memos while it
  // is closed. The snapshot itself is not used; the call is made for those memos.
  PasswordsModuleSession::open(root, password);
  try {
    // The index as it is now: a save may have changed it meanwhile.
    readOpenSnapshot(root, readSecureIndex(root).metadata, password, opened);
  } catch (...) {
    // Open with no entries in the state, the next persist would rebuild the vaults empty.
    PasswordsModuleSession::close();
    throw;
  }
  return true;
}

void PasswordsModuleStorage::initializeSecureStore(const QString& root, const QString& password) {
  // Hashing is slow by design, so it is done before the lock is taken.
  const QString hash = hashMasterPassword(password);
  std::lock_guard store(storeMutex());
  const PasswordsStorageMetadata previous = readSecureIndex(root).metadata;
  // Checked under the lock, since another operation could have set up the store while the hash was
  // computed.
  refuseExistingStore(previous);
  makePrivateFolders(root);
  keepUnreadableIndexAside(root);
  PasswordsStorageMetadata metadata;
  metadata.storageMode = PasswordStorageMode::kdbxVaults;
  metadata.masterPasswordHash = hash;
  writeSecureMetadata(root, metadata);
  // Opened last: if the index cannot be written, the session does not open on a store that is not
  // there.
  PasswordsModuleSession::open(root, password);
}

void PasswordsModuleStorage::importKdbxVault(const QString& root, const QString& modulePassword,
                                             const QString& sourcePassword, const QString& sourcePath) {
  if (!QFileInfo(sourcePath).isFile()) {
    throw PasswordsStoreError(QStringLiteral("源 KDBX 文件不存在。"), sourcePath);
  }
  // The source is read, never written: the vault keeps all it holds under a file of its own.
  KdbxDatabase database = KdbxDatabase::open(readFileBytes(sourcePath), KdbxCredentials::fromPassword(sourcePassword));
  // Checked before the password work and before anything is written; entriesOf would refuse such a
  // file too, but later.
  if (database.rootGroup() == nullptr) {
    throw KdbxError(KdbxErrorKind::Damaged, "database has no groups");
  }

  const bool hadStore = readSecureIndex(root).metadata.storageMode == PasswordStorageMode::kdbxVaults;
  QString newHash;
  if (hadStore) {
    const PasswordsStorageMetadata metadata = readSecureIndex(root).metadata;
    // An existing store has one master password for all its vaults, so the imported vault may be
    // encrypted only with the password that matches the stored hash.
    if (modulePassword.isEmpty() || metadata.masterPasswordHash.isEmpty() ||
        !verifyMasterPassword(modulePassword, metadata.masterPasswordHash)) {
      throw PasswordsStoreError(QStringLiteral("当前模块主密码错误。"));
    }
  } else {
    if (modulePassword.size() < kMinimumNewMasterPasswordLength) {
      throw PasswordsStoreError(QStringLiteral("请先设置至少 8 位的模块主密码。"));
    }
    newHash = hashMasterPassword(modulePassword);
  }

  PasswordVaultIndexRecord record;
  // The id is new for each import, so importing the same source twice gives two vaults.
  record.id = makeTimeId(QStringLiteral("password-vault-"));
  record.name = database.name().trimmed();
  if (record.name.isEmpty()) {
    const QString fileName = QFileInfo(sourcePath).fileName();
    // Used when the database has no name of its own: "Bank.old.kdbx" gives "Bank.old".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    record.name = dot >= 0 ? fileName.left(dot) : fileName;
  }
  record.description = database.description().trimmed();
  // The chosen name and description go back into the database, so the new file and its index
  // record agree.
  database.setName(record.name);
  database.setDescription(record.description);
  // Under the module's master password, with the writer's own settings and a fresh key.
  database.setCredentials(KdbxCredentials::fromPassword(modulePassword));
  database.settings() = KdbxSettings::defaults();
  const QByteArray bytes = database.save();
  const std::vector<PasswordEntry> entries = entriesOf(database, record.id);

  std::lock_guard store(storeMutex());
  // Read again under the lock, because a save may have changed the vault list during the key
  // derivation. The new record is then added to the current list.
  PasswordsStorageMetadata metadata = readSecureIndex(root).metadata;
  if (!hadStore) {
    metadata = PasswordsStorageMetadata{};
    metadata.storageMode = PasswordStorageMode::kdbxVaults;
    metadata.masterPasswordHash = newHash;
  }
  const QString secureDir = secureRootPath(root);
  makePrivateFolders(root);
  TakenNames taken;
  for (const PasswordVaultIndexRecord& existing : metadata.vaults) {
    taken.add(existing.fileName);
  }
  record.fileName = taken.unique(
      secureDir, StorageFs::sanitizeFileSystemName(record.name, QStringLiteral("untitled")) + kKdbxExtension);

  // The new file first, then the index that names it: a failure leaves the store as it was.
  const QString path = PathUtils::join(secureDir, record.fileName);
  StorageFs::writeBytesFile(path, bytes, StorageFs::kPrivateFileMode);
  try {
    if (!hadStore) {
      keepUnreadableIndexAside(root);
    }
    metadata.vaults.push_back(record);
    // metadataWith rebuilds the order to include the record just added and keeps the password
    // hash.
    writeSecureMetadata(root, metadataWith(metadata, metadata.vaults));
  } catch (...) {
    // Without its index record the new file would stay behind as one that no vault names.
    QFile::remove(path);
    throw;
  }
  // A state read before the import lacks the new vault: a new generation keeps its persist
  // from dropping it again.
  if (PasswordsModuleSession::unlockedFor(root)) {
    PasswordsModuleSession::advance();
  } else {
    // modulePassword was checked against the stored hash or has just become the master password,
    // so it can open the session. This has to happen before rememberRead below, as a closed
    // session keeps no memo.
    PasswordsModuleSession::open(root, modulePassword);
  }
  passwords_vault_files::Opened opened;
  // The key is copied out before the database is moved into the shared pointer below.
  opened.key = *database.derivedKey();
  opened.fingerprint = passwords_vault_files::fingerprintOf(bytes);
  opened.database = std::make_shared<const KdbxDatabase>(std::move(database));
  opened.present = true;
  passwords_vault_files::rememberRead(record, opened, entries);
}

// Moves the older layout into a new KDBX store, or sets up an empty store when there is nothing to
// move. The old files are deleted last, after the new ones were read back and the index was
// written.
void PasswordsModuleStorage::migrateLegacyToKdbx(const QString& root, const QString& password) {
  if (!hasLegacyPlaintext(root)) {
    if (readSecureIndex(root).metadata.storageMode != PasswordStorageMode::kdbxVaults) {
      initializeSecureStore(root, password);
    }
    return;
  }
  // An early check that spares the slow work below. It is repeated under the lock, because a store
  // may be set up in the meantime.
  refuseExistingStore(readSecureIndex(root).metadata);
  QStringList unreadable;
  const PasswordsSnapshot legacy = readLegacySnapshot(root, std::nullopt, std::nullopt, &unreadable);
  // A single unreadable file cancels the migration here, before anything is written or deleted.
  if (!unreadable.isEmpty()) {
    throw PasswordsStoreError(QStringLiteral("有 %1 个旧版密码文件无法读取，迁移已取消。").arg(unreadable.size()),
                              unreadable.first());
  }

  // Every vault file is made (key derivation included) before the store is touched.
  const QString hash = hashMasterPassword(password);
  std::vector<PasswordVault> vaults = legacy.vaults;
  struct Made {
    std::shared_ptr<const KdbxDatabase> database;
    QByteArray bytes;
  };
  std::vector<Made> made;
  for (PasswordVault& vault : vaults) {
    vault.storageFileName.clear();
    // The draft has no file name yet: buildVaultDatabase needs only the name and description, and
    // recordsFor picks the file under the lock.
    PasswordVaultIndexRecord draft;
    draft.id = vault.id;
    draft.name = vault.name;
    draft.description = vault.description;
    KdbxDatabase database = buildVaultDatabase(draft, entriesOfVault(legacy.entries, vault.id), password);
    QByteArray bytes = database.save();
    // save runs before the move takes the database away. made follows the order of vaults, which
    // recordsFor keeps, so made[i] belongs to records[i].
    made.push_back({std::make_shared<const KdbxDatabase>(std::move(database)), std::move(bytes)});
  }

  std::lock_guard store(storeMutex());
  const PasswordsStorageMetadata previous = readSecureIndex(root).metadata;
  refuseExistingStore(previous);
  PasswordsStorageMetadata metadata;
  metadata.storageMode = PasswordStorageMode::kdbxVaults;
  metadata.masterPasswordHash = hash;
  const QString secureDir = secureRootPath(root);
  // Noted before the folders are made, so the clean-up removes only a folder that this call
  // created.
  const bool secureDirExisted = QFileInfo(secureDir).isDir();
  makePrivateFolders(root);
  const std::vector<PasswordVaultIndexRecord> records = recordsFor(secureDir, vaults, previous, QStringLiteral("kdbx"));

  // Vault files first, each reopened and its entries counted; then the index; the older
  // layout goes only once every entry it held is in a vault file.
  std::vector<QString> written;
  try {
    const KdbxCredentials credentials = KdbxCredentials::fromPassword(password);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const QString path = PathUtils::join(secureDir, records[i].fileName);
      StorageFs::writeBytesFile(path, made[i].bytes, StorageFs::kPrivateFileMode);
      written.push_back(path);
      // Opens what is now on disk, not the bytes in memory, and passes along the key already
      // derived for this database.
      const KdbxDatabase check = KdbxDatabase::open(readFileBytes(path), credentials, &*made[i].database->derivedKey());
      // Compares counts per vault: 12 old entries must come back as 12, otherwise the migration is
      // undone and the old files stay.
      if (entriesOf(check, records[i].id).size() != entriesOfVault(legacy.entries, records[i].id).size()) {
        throw PasswordsStoreError(QStringLiteral("迁移后的密码库文件校验失败。"), path);
      }
    }
    metadata.vaults = records;
    // Still inside the try block: if a damaged index cannot be copied aside, the new vault files
    // are removed again.
    keepUnreadableIndexAside(root);
    writeSecureMetadata(root, metadataWith(metadata, records));
  } catch (...) {
    for (const QString& path : written) {
      QFile::remove(path);
    }
    if (!secureDirExisted) {
      QDir().rmdir(secureDir);  // only while empty
    }
    throw;
  }
  // From here on the new store is complete. If an old file cannot be deleted, this throws with the
  // store in place and the session not yet opened.
  deleteLegacyPlaintext(root);
  PasswordsModuleSession::open(root, password);
  // Hands the session the content just written, for the saves that follow; it must come after
  // open, or the memos would be dropped.
  for (std::size_t i = 0; i < records.size(); ++i) {
    passwords_vault_files::Opened opened;
    opened.key = *made[i].database->derivedKey();
    opened.fingerprint = passwords_vault_files::fingerprintOf(made[i].bytes);
    opened.database = made[i].database;
    opened.present = true;
    passwords_vault_files::rememberRead(records[i], opened, entriesOf(*made[i].database, records[i].id));
  }
}

// ---- file modes ------------------------------------------------------------------------------------

void PasswordsModuleStorage::restrictFileModes(const QString& root) {
  const QString top = passwordsRootPath(root);
  Json changed = Json::array();
  int visited = 0;
  // Depth first without following links; a folder that cannot be listed is passed over.
  std::vector<QString> pending{top};
  // The count limits the walk to 100000 paths, so a huge tree cannot hold it up without end.
  while (!pending.empty() && visited < 100000) {
    const QString path = pending.back();
    pending.pop_back();
    ++visited;
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    // lstat looks at a link itself, so no link is followed. What belongs to another user is
    // skipped, and a folder of that kind is not entered.
    if (::lstat(native.constData(), &info) != 0 || info.st_uid != ::getuid()) {
      continue;
    }
    const bool folder = S_ISDIR(info.st_mode);
    if (!folder && !S_ISREG(info.st_mode)) {
      continue;
    }
    // Tests the bits for group and others: 0644 & 077 is 044, so the file goes to 0600, while 0600
    // gives 0 and is left as it is. A folder with 0755 goes to 0700.
    if ((info.st_mode & 077) != 0) {
      const mode_t wanted = folder ? 0700 : 0600;
      Json record = Json::object();
      record["path"] = toJson(StorageFs::relativePathFromRoot(root, path));
      // Modes are logged as octal text, so 0644 appears as "644".
      record["from"] = toJson(QString::number(info.st_mode & 07777, 8));
      record["to"] = toJson(QString::number(wanted, 8));
      if (::chmod(native.constData(), wanted) != 0) {
        // A failed chmod is noted in the record and the walk goes on; one file does not keep the
        // rest open to others.
        record["error"] = toJson(QString::fromLocal8Bit(std::strerror(errno)));
      }
      changed.push_back(record);
    }
    if (folder) {
      const QStringList names =
          QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      for (const QString& name : names) {
        pending.push_back(PathUtils::join(path, name));
      }
    }
  }
  // Nothing is logged when all modes were already closed, so a run without changes stays silent.
  if (!changed.empty()) {
    Json fields = Json::object();
    fields["changed"] = changed;
    DiagnosticLog::state(QStringLiteral("passwords.fileModes"), fields);
  }
}
