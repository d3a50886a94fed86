#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <thread>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_controller_passwords.h"
#include "app/state/workspace_store.h"
#include "bench_data_root.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "features/passwords/infrastructure/master_password_hash.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"

// The password store at the writer's default key derivation, each beside its floor:
// - unlocking a root with one 1,000-entry vault until the state holds it, beside the bcrypt
//   check plus one bare derivation (target: within 1.1x);
// - with three such vaults, a persist after one entry changed (only its file is written),
//   beside the KDBX save of one vault with its reused key (target: within 1.1x);
// - a persist without a change of the module writes no vault file (see filesWrittenPerPersist).
namespace {

const QString kMaster = QStringLiteral("bench-master-2024");

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<PasswordEntry> entriesFor(const QString& vaultId) {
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

StoreRoot& oneVault() {
  static StoreRoot* root = new StoreRoot(1);
  return *root;
}

StoreRoot& threeVaults() {
  static StoreRoot* root = new StoreRoot(3);
  return *root;
}

void BM_Floor_BcryptCheckPlusDerivation(benchmark::State& state) {
  StoreRoot& store = oneVault();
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

void BM_UnlockUntilTheStateHoldsTheVault(benchmark::State& state) {
  StoreRoot& store = oneVault();
  QTemporaryDir home;
  qunsetenv("USERPROFILE");
  qputenv("HOME", home.path().toUtf8());
  waitForTask(WorkspaceStore::configureRoot(store.root, std::nullopt));
  PasswordsModuleSession::close();
  WorkspaceController controller;
  waitForTask(controller.load());
  for (auto _ : state) {
    const bool unlocked = waitForTask(controller.passwords().unlockPasswordModule(kMaster));
    if (!unlocked || listItems(controller.state().passwordEntries).size() != 1000) {
      state.SkipWithError("the vault did not reach the state");
      break;
    }
    state.PauseTiming();
    waitForTask(controller.waitForPersistIdle());
    waitForTask(controller.passwords().lockPasswordModule());
    waitForTask(controller.waitForPersistIdle());
    state.ResumeTiming();
  }
}

void BM_Floor_SaveOneVaultWithReusedKey(benchmark::State& state) {
  StoreRoot& store = threeVaults();
  PasswordVaultIndexRecord record;
  record.id = store.vaults[1].id;
  record.name = store.vaults[1].name;
  std::vector<const PasswordEntry*> own;
  for (const PasswordEntry& entry : store.entries) {
    if (entry.vaultId == record.id) own.push_back(&entry);
  }
  KdbxDatabase database = PasswordsModuleStorage::buildVaultDatabase(record, own, kMaster);
  database.save();
  const KdbxDerivedKey key = *database.derivedKey();
  for (auto _ : state) {
    benchmark::DoNotOptimize(PasswordsModuleStorage::buildVaultDatabase(record, own, kMaster).save(key));
  }
}

void BM_PersistAfterOneEntryChanged(benchmark::State& state) {
  StoreRoot& store = threeVaults();
  PasswordsModuleSession::open(store.root, kMaster);
  PasswordsRead read = PasswordsModuleStorage::read(store.root, {}, {});
  FileReplacementCounter counter;
  int round = 0;
  for (auto _ : state) {
    read.snapshot.entries[1500].password = QStringLiteral("changed-%1").arg(++round);
    PasswordsModuleStorage::write(store.root, read.snapshot.vaults, read.snapshot.entries, read.generation);
  }
  counter.report(state);
}

void BM_PersistWithoutModuleChange(benchmark::State& state) {
  StoreRoot& store = threeVaults();
  PasswordsModuleSession::open(store.root, kMaster);
  const PasswordsRead read = PasswordsModuleStorage::read(store.root, {}, {});
  FileReplacementCounter counter;
  for (auto _ : state) {
    PasswordsModuleStorage::write(store.root, read.snapshot.vaults, read.snapshot.entries, read.generation);
  }
  counter.report(state);
}

}  // namespace

BENCHMARK(BM_Floor_BcryptCheckPlusDerivation)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_UnlockUntilTheStateHoldsTheVault)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Floor_SaveOneVaultWithReusedKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PersistAfterOneEntryChanged)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PersistWithoutModuleChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);
