/*
 * Lets benchmarks block on coroutine tasks, share one generated data root, and report resident
 * memory and file replacements. The first BenchRoot::instance() call redirects HOME, generates the
 * root and waits until the store is configured on it. FileReplacementCounter works apart from
 * that, through a file-system hook it holds from construction to destruction.
 */
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <exception>
#include <mutex>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/storage/storage_fs.h"
#include "data_root_generator.h"

// Runs a task to its end on a nested event loop and rethrows its failure here.
template <typename T>
T waitForTask(QCoro::Task<T>&& task) {
  // The coroutine fills either this or failure through references, which stay valid because
  // waitFor returns only when the coroutine has ended. The optional spares T a default
  // constructor.
  std::optional<T> value;
  std::exception_ptr failure;
  QCoro::waitFor([](QCoro::Task<T> inner, std::optional<T>& out, std::exception_ptr& error) -> QCoro::Task<void> {
    try {
      out.emplace(co_await std::move(inner));
    } catch (...) {
      error = std::current_exception();
    }
  }(std::move(task), value, failure));
  if (failure) {
    std::rethrow_exception(failure);
  }
  return std::move(*value);
}

// std::optional cannot hold void, so the task is wrapped in one yielding true and takes the
// template's path, exceptions included.
inline void waitForTask(QCoro::Task<void>&& task) {
  waitForTask([](QCoro::Task<void> inner) -> QCoro::Task<bool> {
    co_await std::move(inner);
    co_return true;
  }(std::move(task)));
}

// One generated data root per process, under a temporary home so the launcher file never
// touches the real one.
class BenchRoot {
 public:
  static BenchRoot& instance() {
    static BenchRoot root;
    return root;
  }
  QString root() const { return home_.path() + QStringLiteral("/data"); }

  static void reportResidentMemory(benchmark::State& state) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
      return;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) {
        // The kernel reports kB: "VmRSS: 204800 kB" gives 204800 / 1024 = 200 MiB.
        state.counters["rssMiB"] = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
      }
    }
  }

 private:
  BenchRoot() {
    // The environment must change before configureRoot runs, or the store would be set up under
    // the real home.
    qunsetenv("USERPROFILE");
    qputenv("HOME", home_.path().toUtf8());
    generateDataRoot(root());
    waitForTask(WorkspaceStore::configureRoot(root(), std::nullopt));
  }
  QTemporaryDir home_;
};

// Counts the files replaced while it lives (every data-file write ends in one rename).
class FileReplacementCounter {
 public:
  FileReplacementCounter() {
    detail::setFsFaultInjector([this](detail::FsStep step, const QString& path) {
      if (step == detail::FsStep::Rename) {
        std::lock_guard lock(mutex_);
        ++count_;
        // Keeps the last two path parts: a/b/meta.json becomes b/meta.json.
        last_.insert(path.section(u'/', -2));
      }
      return 0;
    });
  }
  ~FileReplacementCounter() { detail::setFsFaultInjector({}); }
  void report(benchmark::State& state) {
    std::lock_guard lock(mutex_);
    // 30 renames over 10 iterations give 3. The label lists distinct names, sorted because QSet
    // has no stable order.
    state.counters["filesWrittenPerPersist"] =
        state.iterations() > 0 ? static_cast<double>(count_) / static_cast<double>(state.iterations()) : 0;
    QStringList names(last_.begin(), last_.end());
    names.sort();
    state.SetLabel(names.join(u' ').toStdString());
  }

 private:
  std::mutex mutex_;
  qint64 count_ = 0;
  QSet<QString> last_;
};
