#pragma once

#include <QFile>
#include <benchmark/benchmark.h>
#include <QTemporaryDir>
#include <vector>

#include "app/state/workspace_store.h"
#include "app/storage/storage_fs.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "features/passwords/infrastructure/master_password_hash.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"

// Data roots whose password store holds vaults of 1,000 entries each, for the store and page
// benchmarks.
namespace password_bench {

inline const QString kMaster = QStringLiteral("bench-master-2024");

inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline std::vector<PasswordEntry> entriesFor(const QString& vaultId) {
  std::vector<PasswordEntry> entries;
  for (int i = 0; i < 1000; ++i) {
    PasswordEntry entry;
    entry.id = QStringLiteral("%1-%2").arg(vaultId).arg(i);
    entry.vaultId = vaultId;
    entry.groupPath = QStringLiteral("分组 %1").arg(i % 20);
    entry.title = QStringLiteral("条目 %1 example service").arg(i);
    entry.account = QStringLiteral("user%1@example.com").arg(i);
    entry.password = QStringLiteral("Pw-%1-秘密-xyzzy!").arg(i * 7919);
    entry.website = QStringLiteral("https://service%1.example.com/login").arg(i);
    entry.notes = QStringLiteral("备注 %1：some notes that a person might keep here.").arg(i);
    entry.tags = {QStringLiteral("tag%1").arg(i % 10), QStringLiteral("工作")};
    entry.favorite = i % 3 == 0;
    entry.updatedAt = QStringLiteral("2024-05-01 10:20");
    entries.push_back(entry);
  }
  return entries;
}

// A data root whose store holds the given number of 1,000-entry vaults, left unlocked.
struct StoreRoot {
  QTemporaryDir dir;
  QString root;
  std::vector<PasswordVault> vaults;
  std::vector<PasswordEntry> entries;

  explicit StoreRoot(int vaultCount) {
    root = dir.path() + QStringLiteral("/data");
    WorkspaceStore::ensureRootStructureNow(root);
    PasswordsModuleStorage::initializeSecureStore(root, kMaster);
    for (int v = 0; v < vaultCount; ++v) {
      PasswordVault vault;
      vault.id = QStringLiteral("vault-%1").arg(v);
      vault.name = QStringLiteral("Vault %1").arg(v);
      vaults.push_back(vault);
      for (PasswordEntry& entry : entriesFor(vault.id)) entries.push_back(std::move(entry));
    }
    PasswordsModuleStorage::write(root, vaults, entries, PasswordsModuleSession::generation());
  }
};

// The floor of an unlock: the bcrypt check of the master password plus one bare derivation of
// the first vault's key.
inline void runUnlockFloor(benchmark::State& state, const StoreRoot& store) {
  const QString hash = PasswordsModuleStorage::readSecureMetadata(store.root).masterPasswordHash;
  const QByteArray file = fileBytes(PasswordsModuleStorage::secureRootPath(store.root) + QStringLiteral("/Vault 0-vault-0.kdbx"));
  const KdbxDatabase opened = KdbxDatabase::open(file, KdbxCredentials::fromPassword(kMaster));
  const KdbxKdfParameters kdf = opened.settings().kdf;
  const KdbxCredentials credentials = KdbxCredentials::fromPassword(kMaster);
  for (auto _ : state) {
    benchmark::DoNotOptimize(verifyMasterPassword(kMaster, hash));
    benchmark::DoNotOptimize(kdbx_file::deriveKey(credentials.compositeKey(), kdf));
  }
}

// The floor of saving one vault after one of its entries changed, the work no such save can
// skip: a copy of the vault's database as its file holds it (a save keeps what other tools put
// in the file, so it changes a copy of the file's content rather than writing the state anew),
// the entry's new password, and the KDBX save with the reused key; with safeWrite, also one
// write of those bytes the way every data file is written (a temporary sibling, synced, renamed
// over the file), beside the store's folder on the same disk.
inline void runReusedKeySaveFloor(benchmark::State& state, const StoreRoot& store, int vaultIndex,
                                  bool safeWrite = false) {
  const PasswordVault& vault = store.vaults[vaultIndex];
  const QString file = PasswordsModuleStorage::secureRootPath(store.root) + u'/' +
                       PasswordsModuleStorage::vaultFileNameFor(vault);
  const KdbxDatabase opened = KdbxDatabase::open(fileBytes(file), KdbxCredentials::fromPassword(kMaster));
  const KdbxDerivedKey key = *opened.derivedKey();
  const QString written = store.dir.path() + QStringLiteral("/floor-write.kdbx");
  int round = 0;
  for (auto _ : state) {
    KdbxDatabase database = opened.clone();
    database.rootGroup()->allEntries()[500]->setString(QStringLiteral("Password"),
                                                      QStringLiteral("floor-%1").arg(++round), true);
    const QByteArray bytes = database.save(key);
    if (safeWrite) {
      StorageFs::writeBytesFile(written, bytes, StorageFs::kPrivateFileMode);
    }
    benchmark::DoNotOptimize(bytes);
  }
}

}  // namespace password_bench
