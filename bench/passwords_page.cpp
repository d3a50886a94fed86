#include <QDialog>
#include <QPointer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <sys/stat.h>
#include <tuple>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"
#include "app/storage/io_queues.h"
#include "bench_data_root.h"
#include "features/passwords/passwords_actions.h"
#include "features/passwords/presentation/passwords_page.h"
#include "password_bench_store.h"
#include "timer_gap_probe.h"

// The passwords page offscreen on a root with one vault of 1,000 entries at the writer's default
// key derivation, each operation beside its floor:
// - "解锁" confirmed in the unlock dialog until the page lists the 1,000 entries, beside the
//   bcrypt check plus one bare derivation (target: within 1.1x);
// - "保存" in the entry editor until the vault's file is replaced, beside the save of one
//   changed password: a copy of the vault's database as its file holds it, the KDBX save with
//   its reused key and one safe write of its bytes, the file work no save can skip (target:
//   within 1.3x); the save without the write is kept as the earlier, in-memory floor;
// - during both, the longest gap of a 10 ms timer on the UI thread (maxTimerGapMs, target:
//   at most 50 ms), and the most CPU time the UI thread spent between two ticks
//   (maxTimerGapUiCpuMs).
namespace {

using namespace password_bench;

StoreRoot& store() {
  static StoreRoot* root = new StoreRoot(1);
  return *root;
}

void waitUntil(const std::function<bool()>& done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// Waits for the shown, enabled button: a flow that just ended may still be redrawing its page.
QPushButton* button(QWidget* root, const QString& name) {
  QPushButton* found = nullptr;
  waitUntil([&] {
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
      if (candidate->accessibleName() == name && candidate->isVisibleTo(root) && candidate->isEnabled()) {
        found = candidate;
      }
    }
    return found != nullptr;
  });
  return found;
}

QDialog* shownDialog(QWidget* window, const QString& name) {
  QDialog* found = nullptr;
  waitUntil([&] {
    for (QDialog* dialog : window->findChildren<QDialog*>(name)) {
      if (dialog->isVisible()) found = dialog;
    }
    return found != nullptr;
  });
  return found;
}

// What tells a replaced file from the one before without reading it: the safe write renames a
// new file over the old one. Reading the whole vault on every turn of the wait below put the
// probe's own work into the UI thread's gaps, work no user's window does.
std::tuple<dev_t, ino_t, off_t, time_t, long> fileStamp(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
    return {};
  }
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// The shell on the store's root, the module locked, the passwords route shown.
struct ShownPage {
  QTemporaryDir home;
  WorkspaceController controller;
  QMainWindow window;
  PasswordsPage* page = nullptr;

  ShownPage() {
    qunsetenv("USERPROFILE");
    qputenv("HOME", home.path().toUtf8());
    waitForTask(WorkspaceStore::configureRoot(store().root, std::nullopt));
    PasswordsModuleSession::close();
    waitForTask(controller.load());
    WorkspaceState state = controller.state();
    state.route = WorkspaceRoute::passwords;
    controller.replaceState(state);
    window.resize(1280, 900);
    auto* shell = new DesktopShell(controller, DesktopShellConfig{}, &window);
    window.setCentralWidget(shell);
    window.show();
    page = qobject_cast<PasswordsPage*>(shell->pageFor(WorkspaceRoute::passwords));
    waitUntil([&] { return page->moduleStatus().has_value(); });
  }
  void unlockThroughTheDialog(TimerGapProbe& probe, benchmark::State* state) {
    button(page, QStringLiteral("解锁密码模块"))->click();
    QDialog* dialog = shownDialog(&window, QStringLiteral("passwordGateDialog"));
    dialog->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(kMaster);
    QPushButton* confirm = button(dialog, QStringLiteral("解锁"));
    if (state) state->ResumeTiming();
    probe.start();
    confirm->click();
    waitUntil([&] { return page->listedTitles().size() == 1000; });
    probe.stop();
    if (state) state->PauseTiming();
  }
  void lock() {
    waitForTask(controller.waitForPersistIdle());
    button(page, QStringLiteral("锁定"))->click();
    waitUntil([&] { return !page->gateTitle().isEmpty() && !page->busy(); });
  }
};

void BM_Floor_UnlockBcryptCheckPlusDerivation(benchmark::State& state) { runUnlockFloor(state, store()); }

void BM_PasswordsPage_UnlockUntilListed(benchmark::State& state) {
  ShownPage shown;
  TimerGapProbe probe;
  for (auto _ : state) {
    state.PauseTiming();
    shown.unlockThroughTheDialog(probe, &state);
    shown.lock();
    state.ResumeTiming();
  }
  probe.report(state);
}

void BM_Floor_SaveVaultWithReusedKey(benchmark::State& state) { runReusedKeySaveFloor(state, store(), 0); }

void BM_Floor_SaveVaultWithReusedKeyAndSafeWrite(benchmark::State& state) {
  runReusedKeySaveFloor(state, store(), 0, true);
}

void BM_PasswordsPage_SaveEditedEntryUntilFileReplaced(benchmark::State& state) {
  ShownPage shown;
  TimerGapProbe unlockProbe;
  shown.unlockThroughTheDialog(unlockProbe, nullptr);
  // What the unlock left queued on the store's worker (status, reload) is the unlock's, not
  // the first save's.
  waitForTask(runOn(rootIoQueue(), [] {}));
  TimerGapProbe probe;
  const QString vaultFile = PasswordsModuleStorage::secureRootPath(store().root) + QStringLiteral("/Vault 0-vault-0.kdbx");
  const QString entryId = listItems(shown.controller.state().passwordEntries)[500].id;
  // The store outlives one run of this function: every save must write a password not yet
  // written, or the unchanged vault file is rightly left alone.
  static int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    waitForTask(shown.controller.waitForPersistIdle());
    const QByteArray before = fileBytes(vaultFile);
    const auto stampBefore = fileStamp(vaultFile);
    auto edit = shown.page->promptEditPasswordEntry(entryId);
    QPointer<QDialog> dialog = shownDialog(&shown.window, QStringLiteral("passwordEntryDialog"));
    dialog->findChild<QLineEdit*>(QStringLiteral("密码"))->setText(QStringLiteral("Edited#%1-secret").arg(++round));
    QPushButton* save = button(dialog, QStringLiteral("保存"));
    state.ResumeTiming();
    probe.start();
    save->click();
    waitUntil([&] { return fileStamp(vaultFile) != stampBefore; });
    probe.stop();
    state.PauseTiming();
    if (fileBytes(vaultFile) == before) {
      state.SkipWithError("the vault file was replaced by the same bytes");
      state.ResumeTiming();
      break;
    }
    waitForTask(std::move(edit));
    state.ResumeTiming();
  }
  probe.report(state);
}

}  // namespace

BENCHMARK(BM_Floor_UnlockBcryptCheckPlusDerivation)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PasswordsPage_UnlockUntilListed)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Floor_SaveVaultWithReusedKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Floor_SaveVaultWithReusedKeyAndSafeWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PasswordsPage_SaveEditedEntryUntilFileReplaced)->Unit(benchmark::kMillisecond)->MinTime(2.0);
