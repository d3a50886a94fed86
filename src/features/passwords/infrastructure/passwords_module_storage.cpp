#include "features/passwords/infrastructure/passwords_module_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>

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
constexpr int kMinimumNewMasterPasswordLength = 8;

using passwords_vault_files::readFileBytes;

// Writes and the parts of the gate that change the store or the session take turns; the key
// derivations of unlock, import and migration run before, outside it, so a slow one never
// holds a save.
std::mutex& storeMutex() {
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
  bool contains(const QString& name) const { return names_.contains(name.toLower()); }
  void add(const QString& name) { names_.insert(name.toLower()); }

  // The name, or "<stem> 2<ext>", "<stem> 3<ext>"... the first that is neither taken nor on disk.
  QString unique(const QString& folder, const QString& name) const {
    const QString extension = StorageFs::extensionOf(name);
    const QString stem = name.left(name.size() - extension.size());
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
    if (!name.isEmpty() && !taken.contains(name)) {
      record.fileName = name;
      taken.add(name);
    } else {
      unnamed.push_back(static_cast<int>(records.size()));
    }
    records.push_back(std::move(record));
  }
  for (const PasswordVaultIndexRecord& record : previous.vaults) {
    taken.add(record.fileName);
  }
  for (int index : unnamed) {
    PasswordVaultIndexRecord& record = records[static_cast<std::size_t>(index)];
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
    next.vaultOrder.push_back(record.id);
  }
  next.vaults = std::move(records);
  next.masterPasswordHash = previous.masterPasswordHash;
  return next;
}

std::vector<const PasswordEntry*> entriesOfVault(const std::vector<PasswordEntry>& entries, const QString& vaultId) {
  std::vector<const PasswordEntry*> own;
  for (const PasswordEntry& entry : entries) {
    if (entry.vaultId == vaultId) {
      own.push_back(&entry);
    }
  }
  return own;
}

// The secure snapshot with the session open: every vault file's entries. The session keeps
// each file's content for the saves that follow. earlier: files an unlock already opened.
PasswordsSnapshot readOpenSnapshot(const QString& root, const PasswordsStorageMetadata& metadata,
                                   const QString& password,
                                   const std::map<QString, passwords_vault_files::Opened>& earlier = {}) {
  PasswordsSnapshot snapshot;
  const std::vector<passwords_vault_files::Opened> opened = passwords_vault_files::openFiles(
      PasswordsModuleStorage::secureRootPath(root), metadata.vaults, password, earlier);
  for (const passwords_vault_files::Opened& vault : opened) {
    if (vault.failure) {
      std::rethrow_exception(vault.failure);
    }
  }
  for (std::size_t i = 0; i < metadata.vaults.size(); ++i) {
    const PasswordVaultIndexRecord& record = metadata.vaults[i];
    snapshot.vaults.push_back(record.toVault());
    if (!opened[i].present) {
      continue;
    }
    std::vector<PasswordEntry> entries = PasswordsModuleStorage::entriesOf(*opened[i].database, record.id);
    passwords_vault_files::rememberRead(record, opened[i], entries);
    for (PasswordEntry& entry : entries) {
      snapshot.entries.push_back(std::move(entry));
    }
  }
  return snapshot;
}

void removeVaultFile(const QString& secureDir, const QString& fileName) {
  if (!PasswordsModuleStorage::isPlainFileName(fileName) || !fileName.toLower().endsWith(kKdbxExtension)) {
    return;
  }
  const QString path = PathUtils::join(secureDir, fileName);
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
    if (!used.contains(record.fileName)) {
      removeVaultFile(secureDir, record.fileName);
    }
  }
}

// The module's folders are for this user alone: made so, and closed when found open.
void makeFolder(const QString& path) {
  if (QFileInfo(path).isDir()) {
    return;
  }
  ensureFolder(QFileInfo(path).path());
  if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
    throw FileSystemError(QStringLiteral("create folder"), path, errno);
  }
}

void makePrivateFolders(const QString& root) {
  makeFolder(PasswordsModuleStorage::passwordsRootPath(root));
  makeFolder(PasswordsModuleStorage::secureRootPath(root));
}

// An index that exists but cannot be read is copied aside before a new one replaces it.
void keepUnreadableIndexAside(const QString& root) {
  const QString file = PasswordsModuleStorage::secureMetadataFile(root);
  if (!QFileInfo(file).isFile()) {
    return;
  }
  const StorageFs::JsonRead read = StorageFs::readJsonKeepingDamaged(file);
  if (!read.keptAsidePath.isEmpty()) {
    DiagnosticLog::error(QStringLiteral("passwords.corrupt"),
                         QStringLiteral("unreadable index kept aside as %1").arg(read.keptAsidePath));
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

PasswordsStorageMetadata PasswordsModuleStorage::readSecureMetadata(const QString& root) {
  const Json json = StorageFs::readJsonIfExists(secureMetadataFile(root));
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

QString PasswordsModuleStorage::vaultFileNameFor(const PasswordVault& vault) {
  QString id = StorageFs::sanitizeFileSystemName(vault.id, QStringLiteral("id"));
  id.replace(u' ', u'_');
  return StorageFs::sanitizeFileSystemName(vault.name, QStringLiteral("vault")) + u'-' + id + kKdbxExtension;
}

bool PasswordsModuleStorage::isPlainFileName(const QString& name) {
  return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/') &&
         !name.contains(u'\\');
}

// ---- whole-state read and write -------------------------------------------------------------------

PasswordsRead PasswordsModuleStorage::read(const QString& root, const std::vector<PasswordEntry>& fallbackEntries,
                                           const std::vector<PasswordVault>& fallbackVaults) {
  std::lock_guard store(storeMutex());
  PasswordsModuleSession::View session = PasswordsModuleSession::viewFor(root);
  PasswordsRead result;
  result.generation = session.generation;
  const PasswordsStorageMetadata metadata = readSecureMetadata(root);
  if (metadata.storageMode != PasswordStorageMode::kdbxVaults) {
    result.snapshot = readLegacySnapshot(root, fallbackVaults, fallbackEntries);
  } else if (session.password) {
    result.snapshot = readOpenSnapshot(root, metadata, *session.password);
  } else {
    for (const PasswordVaultIndexRecord& record : metadata.vaults) {
      result.snapshot.vaults.push_back(record.toVault());
    }
  }
  if (session.password) {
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
  const PasswordsStorageMetadata previous = readSecureMetadata(root);
  if (previous.storageMode != PasswordStorageMode::kdbxVaults) {
    return;
  }
  const QString secureDir = secureRootPath(root);
  makePrivateFolders(root);
  if (!session.password) {
    std::vector<PasswordVaultIndexRecord> records = recordsFor(secureDir, vaults, previous, QString());
    removeDroppedVaultFiles(secureDir, previous, records);
    writeSecureMetadata(root, metadataWith(previous, std::move(records)));
    return;
  }
  std::vector<PasswordVaultIndexRecord> records = recordsFor(secureDir, vaults, previous, QStringLiteral("kdbx"));
  // Every file's content as the save begins: an entry moved between vaults is found there.
  const std::map<QString, VaultFileMemo> memos = PasswordsModuleSession::memos();
  std::vector<std::vector<const PasswordEntry*>> own;
  for (const PasswordVaultIndexRecord& record : records) {
    own.push_back(entriesOfVault(entries, record.id));
  }
  try {
    passwords_vault_files::saveAll(secureDir, records, own, *session.password, memos);
  } catch (...) {
    wipeText(*session.password);
    throw;
  }
  wipeText(*session.password);
  removeDroppedVaultFiles(secureDir, previous, records);
  writeSecureMetadata(root, metadataWith(previous, std::move(records)));
}

// ---- the gate --------------------------------------------------------------------------------------

PasswordModuleStatus PasswordsModuleStorage::inspect(const QString& root) {
  PasswordModuleStatus status;
  status.mode = readSecureMetadata(root).storageMode;
  status.needsMigration = status.mode == PasswordStorageMode::none && hasLegacyPlaintext(root);
  status.unlocked = PasswordsModuleSession::unlockedFor(root);
  return status;
}

bool PasswordsModuleStorage::unlock(const QString& root, const QString& password) {
  const PasswordsStorageMetadata metadata = readSecureMetadata(root);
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
    opened.emplace(metadata.vaults[i].fileName.toLower(), files[i]);
  }
  std::lock_guard store(storeMutex());
  PasswordsModuleSession::open(root, password);
  try {
    // The index as it is now: a save may have changed it meanwhile.
    readOpenSnapshot(root, readSecureMetadata(root), password, opened);
  } catch (...) {
    // Open with no entries in the state, the next persist would rebuild the vaults empty.
    PasswordsModuleSession::close();
    throw;
  }
  return true;
}

void PasswordsModuleStorage::initializeSecureStore(const QString& root, const QString& password) {
  const QString hash = hashMasterPassword(password);
  std::lock_guard store(storeMutex());
  const PasswordsStorageMetadata previous = readSecureMetadata(root);
  refuseExistingStore(previous);
  makePrivateFolders(root);
  keepUnreadableIndexAside(root);
  PasswordsStorageMetadata metadata;
  metadata.storageMode = PasswordStorageMode::kdbxVaults;
  metadata.masterPasswordHash = hash;
  writeSecureMetadata(root, metadata);
  PasswordsModuleSession::open(root, password);
}

void PasswordsModuleStorage::importKdbxVault(const QString& root, const QString& modulePassword,
                                             const QString& sourcePassword, const QString& sourcePath) {
  if (!QFileInfo(sourcePath).isFile()) {
    throw PasswordsStoreError(QStringLiteral("源 KDBX 文件不存在。"), sourcePath);
  }
  // The source is read, never written: the vault keeps all it holds under a file of its own.
  KdbxDatabase database = KdbxDatabase::open(readFileBytes(sourcePath), KdbxCredentials::fromPassword(sourcePassword));
  if (database.rootGroup() == nullptr) {
    throw KdbxError(KdbxErrorKind::Damaged, "database has no groups");
  }

  const bool hadStore = readSecureMetadata(root).storageMode == PasswordStorageMode::kdbxVaults;
  QString newHash;
  if (hadStore) {
    const PasswordsStorageMetadata metadata = readSecureMetadata(root);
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
  record.id = makeTimeId(QStringLiteral("password-vault-"));
  record.name = database.name().trimmed();
  if (record.name.isEmpty()) {
    const QString fileName = QFileInfo(sourcePath).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    record.name = dot >= 0 ? fileName.left(dot) : fileName;
  }
  record.description = database.description().trimmed();
  database.setName(record.name);
  database.setDescription(record.description);
  // Under the module's master password, with the writer's own settings and a fresh key.
  database.setCredentials(KdbxCredentials::fromPassword(modulePassword));
  database.settings() = KdbxSettings::defaults();
  const QByteArray bytes = database.save();
  const std::vector<PasswordEntry> entries = entriesOf(database, record.id);

  std::lock_guard store(storeMutex());
  PasswordsStorageMetadata metadata = readSecureMetadata(root);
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
    writeSecureMetadata(root, metadataWith(metadata, metadata.vaults));
  } catch (...) {
    QFile::remove(path);
    throw;
  }
  // A state read before the import lacks the new vault: a new generation keeps its persist
  // from dropping it again.
  if (PasswordsModuleSession::unlockedFor(root)) {
    PasswordsModuleSession::advance();
  } else {
    PasswordsModuleSession::open(root, modulePassword);
  }
  passwords_vault_files::Opened opened;
  opened.key = *database.derivedKey();
  opened.fingerprint = passwords_vault_files::fingerprintOf(bytes);
  opened.database = std::make_shared<const KdbxDatabase>(std::move(database));
  opened.present = true;
  passwords_vault_files::rememberRead(record, opened, entries);
}

void PasswordsModuleStorage::migrateLegacyToKdbx(const QString& root, const QString& password) {
  if (!hasLegacyPlaintext(root)) {
    if (readSecureMetadata(root).storageMode != PasswordStorageMode::kdbxVaults) {
      initializeSecureStore(root, password);
    }
    return;
  }
  refuseExistingStore(readSecureMetadata(root));
  QStringList unreadable;
  const PasswordsSnapshot legacy = readLegacySnapshot(root, std::nullopt, std::nullopt, &unreadable);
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
    PasswordVaultIndexRecord draft;
    draft.id = vault.id;
    draft.name = vault.name;
    draft.description = vault.description;
    KdbxDatabase database = buildVaultDatabase(draft, entriesOfVault(legacy.entries, vault.id), password);
    QByteArray bytes = database.save();
    made.push_back({std::make_shared<const KdbxDatabase>(std::move(database)), std::move(bytes)});
  }

  std::lock_guard store(storeMutex());
  const PasswordsStorageMetadata previous = readSecureMetadata(root);
  refuseExistingStore(previous);
  PasswordsStorageMetadata metadata;
  metadata.storageMode = PasswordStorageMode::kdbxVaults;
  metadata.masterPasswordHash = hash;
  const QString secureDir = secureRootPath(root);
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
      const KdbxDatabase check = KdbxDatabase::open(readFileBytes(path), credentials, &*made[i].database->derivedKey());
      if (entriesOf(check, records[i].id).size() != entriesOfVault(legacy.entries, records[i].id).size()) {
        throw PasswordsStoreError(QStringLiteral("迁移后的密码库文件校验失败。"), path);
      }
    }
    metadata.vaults = records;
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
  deleteLegacyPlaintext(root);
  PasswordsModuleSession::open(root, password);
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
  while (!pending.empty() && visited < 100000) {
    const QString path = pending.back();
    pending.pop_back();
    ++visited;
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0 || info.st_uid != ::getuid()) {
      continue;
    }
    const bool folder = S_ISDIR(info.st_mode);
    if (!folder && !S_ISREG(info.st_mode)) {
      continue;
    }
    if ((info.st_mode & 077) != 0) {
      const mode_t wanted = folder ? 0700 : 0600;
      Json record = Json::object();
      record["path"] = toJson(StorageFs::relativePathFromRoot(root, path));
      record["from"] = toJson(QString::number(info.st_mode & 07777, 8));
      record["to"] = toJson(QString::number(wanted, 8));
      if (::chmod(native.constData(), wanted) != 0) {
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
  if (!changed.empty()) {
    Json fields = Json::object();
    fields["changed"] = changed;
    DiagnosticLog::state(QStringLiteral("passwords.fileModes"), fields);
  }
}
