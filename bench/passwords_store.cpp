#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <thread>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "bench_data_root.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "features/passwords/infrastructure/master_password_hash.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"
#include "features/passwords/passwords_actions.h"
#include "password_bench_store.h"

// The password store at the writer's default key derivation, each beside its floor:
// - unlocking a root with one 1,000-entry vault until the state holds it, beside the bcrypt
//   check plus one bare derivation (target: within 1.1x);
// - with three such vaults, a persist after one entry changed (only its file is written),
//   beside the save of one vault with that entry changed: a copy of its database as its file
//   holds it, saved with its reused key (target: within 1.1x);
// - a persist without a change of the module writes no vault file (see filesWrittenPerPersist).
namespace {

using namespace password_bench;

StoreRoot& oneVault() {
  static StoreRoot* root = new StoreRoot(1);
  return *root;
}

StoreRoot& threeVaults() {
  static StoreRoot* root = new StoreRoot(3);
  return *root;
}

void BM_Floor_BcryptCheckPlusDerivation(benchmark::State& state) { runUnlockFloor(state, oneVault()); }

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
    const bool unlocked = waitForTask(PasswordsActions(controller).unlockPasswordModule(kMaster));
    if (!unlocked || listItems(controller.state().passwordEntries).size() != 1000) {
      state.SkipWithError("the vault did not reach the state");
      break;
    }
    state.PauseTiming();
    waitForTask(controller.waitForPersistIdle());
    waitForTask(PasswordsActions(controller).lockPasswordModule());
    waitForTask(controller.waitForPersistIdle());
    state.ResumeTiming();
  }
}

void BM_Floor_SaveOneVaultWithReusedKey(benchmark::State& state) { runReusedKeySaveFloor(state, threeVaults(), 1); }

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
