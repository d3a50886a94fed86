#include "features/passwords/infrastructure/passwords_vault_files.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <cerrno>
#include <map>
#include <set>

#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"

namespace passwords_vault_files {
namespace {

// Vault files open side by side, a few at a time: each derivation already uses several lanes.
QThreadPool* vaultOpenPool() {
  static QThreadPool* pool = makeWorkerPool(QStringLiteral("verdalis-password-vaults"), 4);
  return pool;
}

// The UUID a state entry has in a file: its own id when that is a UUID text (read from a file),
// else the one the save gave the app's id.
KdbxUuid uuidFor(const QString& id, const QHash<QString, QString>& uuidOf) {
  if (const std::optional<KdbxUuid> own = KdbxUuid::fromText(id)) {
    return *own;
  }
  const QString given = uuidOf.value(id);
  if (!given.isEmpty()) {
    if (const std::optional<KdbxUuid> mapped = KdbxUuid::fromText(given)) {
      return *mapped;
    }
  }
  return {};
}

// An entry as a file's records last gave it, by the state's id or by the UUID that id got.
class Baseline {
 public:
  Baseline(const std::vector<PasswordEntry>& entries, const QHash<QString, QString>& uuidOf) : uuidOf_(uuidOf) {
    for (const PasswordEntry& entry : entries) {
      byId_.insert(entry.id, &entry);
    }
  }
  const PasswordEntry* find(const QString& id) const {
    if (const PasswordEntry* found = byId_.value(id)) {
      return found;
    }
    const QString given = uuidOf_.value(id);
    return given.isEmpty() ? nullptr : byId_.value(given);
  }

 private:
  QHash<QString, const PasswordEntry*> byId_;
  const QHash<QString, QString>& uuidOf_;
};

// Every vault file's content as a save pass found it (before any change of the pass) with what
// the session remembers of it: an entry the state moved between vaults is found there.
struct Known {
  const KdbxDatabase* database = nullptr;
  const VaultFileMemo* memo = nullptr;
};
using KnownFiles = std::map<QString, Known>;

// An entry the state moved here from another vault: its data in that vault's file.
struct Source {
  const KdbxDatabase* database = nullptr;
  const KdbxEntry* entry = nullptr;
  const PasswordEntry* before = nullptr;
};

Source findElsewhere(const QString& id, const QString& ownFile, const KnownFiles& files) {
  for (const auto& [file, known] : files) {
    if (file == ownFile.toLower() || known.database == nullptr || known.memo == nullptr) {
      continue;
    }
    const PasswordEntry* before = Baseline(known.memo->entries, known.memo->uuidOf).find(id);
    const KdbxUuid uuid = uuidFor(id, known.memo->uuidOf);
    if (before == nullptr || uuid.isNull()) {
      continue;
    }
    if (const KdbxEntry* entry = known.database->entryByUuid(uuid)) {
      return {known.database, entry, before};
    }
  }
  return {};
}

bool unchanged(const VaultFileMemo& memo, const PasswordVaultIndexRecord& record,
               const std::vector<const PasswordEntry*>& entries) {
  if (memo.vaultName != record.name || memo.vaultDescription != record.description ||
      memo.entries.size() != entries.size()) {
    return false;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!(memo.entries[i] == *entries[i])) {
      return false;
    }
  }
  return true;
}

// The state's vault and entries laid over a file's content: what the state changed since
// `before` is changed, nothing else.
void merge(KdbxDatabase& database, const PasswordVaultIndexRecord& record, const VaultFileMemo* memo,
           const std::vector<const PasswordEntry*>& entries, QHash<QString, QString>& uuidOf, const KnownFiles& files) {
  if (memo == nullptr || memo->vaultName != record.name) {
    database.setName(record.name);
    database.rootGroup()->setName(record.name);
  }
  if (memo == nullptr || memo->vaultDescription != record.description) {
    database.setDescription(record.description);
  }
  const std::vector<PasswordEntry> none;
  const Baseline baseline(memo != nullptr ? memo->entries : none, uuidOf);
  std::map<KdbxUuid, KdbxEntry*> inFile;
  for (KdbxEntry* entry : database.rootGroup()->allEntries()) {
    inFile.emplace(entry->uuid(), entry);
  }
  std::set<KdbxUuid> kept;
  for (const PasswordEntry* entry : entries) {
    const PasswordEntry* before = baseline.find(entry->id);
    const KdbxUuid uuid = uuidFor(entry->id, uuidOf);
    const auto present = uuid.isNull() ? inFile.end() : inFile.find(uuid);
    KdbxEntry* target = present == inFile.end() ? nullptr : present->second;
    if (target == nullptr) {
      KdbxGroup* group = PasswordsModuleStorage::ensureKdbxGroupPath(database, entry->groupPath);
      const Source source = before == nullptr ? findElsewhere(entry->id, record.fileName, files) : Source{};
      if (source.entry != nullptr) {
        target = database.adoptEntry(*source.database, *source.entry, group);
        before = source.before;
      } else if (before != nullptr && *before == *entry) {
        continue;  // another tool removed it and the app did not change it: it stays removed
      } else {
        target = database.createEntry(group);
        before = nullptr;
      }
      inFile.emplace(target->uuid(), target);
      if (target->uuidText() != entry->id) {
        uuidOf.insert(entry->id, target->uuidText());
      }
    }
    if (before != nullptr) {
      PasswordsModuleStorage::applyPasswordEntryChanges(database, *target, *entry, *before);
    } else {
      PasswordsModuleStorage::applyPasswordEntryToKdbxEntry(*target, *entry);
    }
    kept.insert(target->uuid());
  }
  if (memo == nullptr) {
    return;
  }
  // Entries the state no longer holds in this vault: deleted, or moved to another one.
  for (const PasswordEntry& gone : memo->entries) {
    const KdbxUuid uuid = uuidFor(gone.id, uuidOf);
    if (uuid.isNull() || kept.count(uuid) > 0) {
      continue;
    }
    if (const auto target = inFile.find(uuid); target != inFile.end()) {
      database.deleteEntry(target->second);
      inFile.erase(target);
    }
  }
}

}  // namespace

QByteArray readFileBytes(const QString& path, std::optional<FileChangeStamp>* stamp) {
  const QFileInfo info(path);
  kdbx_file::checkFileSize(static_cast<std::uint64_t>(std::max<qint64>(0, info.size())));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileSystemError(QStringLiteral("read"), path, errno ? errno : EIO);
  }
  if (stamp != nullptr) {
    *stamp = fileChangeStampOfDescriptor(file.handle());
  }
  QByteArray bytes = file.readAll();
  kdbx_file::checkFileSize(static_cast<std::uint64_t>(bytes.size()));
  return bytes;
}

QByteArray fingerprintOf(const QByteArray& bytes) {
  return toByteArray(byteView(kdbx_crypto::sha256(byteView(bytes))));
}

std::vector<Opened> openFiles(const QString& secureDir, const std::vector<PasswordVaultIndexRecord>& records,
                              const QString& password, const std::map<QString, Opened>& earlier) {
  const KdbxCredentials credentials = KdbxCredentials::fromPassword(password);
  std::vector<Opened> opened(records.size());
  std::vector<std::size_t> indexes(records.size());
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    indexes[i] = i;
  }
  QtConcurrent::blockingMap(vaultOpenPool(), indexes, [&](std::size_t i) {
    const PasswordVaultIndexRecord& record = records[i];
    Opened& out = opened[i];
    try {
      const QString path = PathUtils::join(secureDir, record.fileName);
      if (!PasswordsModuleStorage::isPlainFileName(record.fileName) || !QFileInfo(path).isFile()) {
        return;
      }
      const auto before = earlier.find(record.fileName.toLower());
      const std::optional<VaultFileMemo> memo = PasswordsModuleSession::memoFor(record.fileName);
      // Not written by anyone since an earlier pass or the session read or wrote it: the file
      // holds what they decoded, and reading it again would only repeat their work.
      if (const std::optional<FileChangeStamp> now = fileChangeStampOf(path)) {
        if (before != earlier.end() && before->second.present && before->second.stamp == now) {
          out = before->second;
          return;
        }
        if (memo && memo->database && memo->stamp == now) {
          out = Opened{memo->database, memo->key, memo->fingerprint, memo->stamp, nullptr, true};
          return;
        }
      }
      std::optional<FileChangeStamp> stamp;
      const QByteArray bytes = readFileBytes(path, &stamp);
      const QByteArray fingerprint = fingerprintOf(bytes);
      if (before != earlier.end() && before->second.present && before->second.fingerprint == fingerprint) {
        out = before->second;
        out.stamp = stamp;
        return;
      }
      if (memo && memo->database && memo->fingerprint == fingerprint) {
        out = Opened{memo->database, memo->key, fingerprint, stamp, nullptr, true};
        return;
      }
      const KdbxDerivedKey* known = before != earlier.end() && before->second.present ? &before->second.key
                                    : memo                                            ? &memo->key
                                                                                      : nullptr;
      KdbxDatabase database = KdbxDatabase::open(bytes, credentials, known);
      out.key = *database.derivedKey();
      out.database = std::make_shared<const KdbxDatabase>(std::move(database));
      out.fingerprint = fingerprint;
      out.stamp = stamp;
      out.present = true;
    } catch (...) {
      out.failure = std::current_exception();
    }
  });
  return opened;
}

void rememberRead(const PasswordVaultIndexRecord& record, const Opened& opened,
                  const std::vector<PasswordEntry>& entries) {
  // Ids the app gave entries stay known: a state taken before this read may still use them.
  VaultFileMemo memo = PasswordsModuleSession::memoFor(record.fileName).value_or(VaultFileMemo{});
  memo.key = opened.key;
  memo.fingerprint = opened.fingerprint;
  memo.stamp = opened.stamp;
  memo.database = opened.database;
  memo.vaultName = record.name;
  memo.vaultDescription = record.description;
  memo.entries = entries;
  memo.entriesReadFor = record.id;
  PasswordsModuleSession::remember(record.fileName, std::move(memo));
}

void saveAll(const QString& secureDir, const std::vector<PasswordVaultIndexRecord>& records,
             const std::vector<std::vector<const PasswordEntry*>>& entries, const QString& password,
             const std::map<QString, VaultFileMemo>& memos) {
  const KdbxCredentials credentials = KdbxCredentials::fromPassword(password);
  struct Pending {
    std::size_t index;
    const VaultFileMemo* memo;
    std::shared_ptr<const KdbxDatabase> current;  // the file as it is now, before this pass
  };
  // Every file to save is read first: one that fails to open stops the pass before any write.
  std::vector<Pending> pending;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const PasswordVaultIndexRecord& record = records[i];
    const QString path = PathUtils::join(secureDir, record.fileName);
    const auto found = memos.find(record.fileName.toLower());
    const VaultFileMemo* memo = found != memos.end() && found->second.database ? &found->second : nullptr;
    const bool exists = QFileInfo(path).isFile();
    if (memo != nullptr && exists && unchanged(*memo, record, entries[i])) {
      continue;
    }
    std::shared_ptr<const KdbxDatabase> current;
    if (exists && memo != nullptr && memo->stamp && fileChangeStampOf(path) == memo->stamp) {
      // Not written by anyone since the session read or wrote it: what the session holds is
      // what the file holds.
      current = memo->database;
    } else if (exists) {
      const QByteArray bytes = readFileBytes(path);
      if (memo != nullptr && memo->fingerprint == fingerprintOf(bytes)) {
        current = memo->database;
      } else {
        // Changed by another tool since the session read it (or never read): the save starts
        // from what it holds now. A file the master password does not open is left alone.
        current = std::make_shared<const KdbxDatabase>(
            KdbxDatabase::open(bytes, credentials, memo != nullptr ? &memo->key : nullptr));
      }
    } else if (memo != nullptr) {
      current = memo->database;
    } else {
      KdbxDatabase created(credentials, record.name);
      created.setDescription(record.description);
      current = std::make_shared<const KdbxDatabase>(std::move(created));
    }
    if (current->rootGroup() == nullptr) {
      throw KdbxError(KdbxErrorKind::Damaged, "database has no groups");
    }
    pending.push_back({i, memo, std::move(current)});
  }
  KnownFiles files;
  for (const auto& [file, memo] : memos) {
    files[file] = {memo.database.get(), &memo};
  }
  for (const Pending& each : pending) {
    files[records[each.index].fileName.toLower()].database = each.current.get();
  }

  for (const Pending& each : pending) {
    const PasswordVaultIndexRecord& record = records[each.index];
    KdbxDatabase database = each.current->clone();
    QHash<QString, QString> uuidOf = each.memo != nullptr ? each.memo->uuidOf : QHash<QString, QString>();
    merge(database, record, each.memo, entries[each.index], uuidOf, files);
    const QByteArray bytes = database.derivedKey() ? database.save(*database.derivedKey()) : database.save();
    const FileChangeStamp written =
        writeBytesFileStamped(PathUtils::join(secureDir, record.fileName), bytes, StorageFs::kPrivateFileMode);
    VaultFileMemo next;
    next.key = *database.derivedKey();
    next.fingerprint = fingerprintOf(bytes);
    next.stamp = written;
    next.database = std::make_shared<const KdbxDatabase>(std::move(database));
    next.vaultName = record.name;
    next.vaultDescription = record.description;
    for (const PasswordEntry* entry : entries[each.index]) {
      next.entries.push_back(*entry);
    }
    next.uuidOf = std::move(uuidOf);
    PasswordsModuleSession::remember(record.fileName, std::move(next));
  }
}

}  // namespace passwords_vault_files
