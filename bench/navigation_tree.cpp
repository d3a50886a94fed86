/*
 * Compares the storage reader with a bare file loop over one generated tree. The first root() call
 * generates the tree and lists its link files, before either loop starts timing. Both benchmarks
 * then work on that same folder, and the list also gives the reader's expected link count.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "data_root_generator.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"

// Reading the navigator tree of 1,000 links with cached icons in 50 categories, next to the
// floor: a plain loop that reads the same link files and looks for each one's icon.
namespace {

struct Root {
  QTemporaryDir dir;
  QStringList linkFiles;
  Root() {
    DataRootSize size;
    generateNavigation(dir.path(), size);
    QDirIterator it(dir.path() + QStringLiteral("/navigation"), {QStringLiteral("*.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) linkFiles.append(it.next());
  }
};

// Built on first use and destroyed at exit, when QTemporaryDir removes the folder.
Root& root() {
  static Root shared;
  return shared;
}

void BM_PlainReadLoop(benchmark::State& state) {
  const QStringList& files = root().linkFiles;
  for (auto _ : state) {
    qint64 found = 0;
    for (const QString& path : files) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) found += QString::fromUtf8(file.readAll()).size();
      // Adding the icon check to the text length makes the result depend on both, so neither can
      // be optimised away.
      found += QFileInfo::exists(NavigationModuleStorage::itemIconPathFor(path)) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * files.size());
}

void BM_NavigationRead(benchmark::State& state) {
  const QString path = root().dir.path();
  for (auto _ : state) {
    const NavigationSnapshot snapshot = NavigationModuleStorage::read(path);
    std::size_t links = 0;
    for (const NavCategory& category : snapshot.categories) links += category.items.size();
    // Comparing with the file list catches links the reader drops; comparing with 1000 catches a
    // tree generated at another size.
    if (links != static_cast<std::size_t>(root().linkFiles.size()) || links != 1000) {
      state.SkipWithError("the read missed links");
    }
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetItemsProcessed(state.iterations() * root().linkFiles.size());
}

}  // namespace

BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NavigationRead)->Unit(benchmark::kMillisecond)->Iterations(10);
