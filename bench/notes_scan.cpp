/*
 * Compares the asynchronous notes scan with a plain loop over files on disk. The first tree() call
 * writes all folders, notes and sidecars into a temporary directory, before either loop starts
 * timing. The scan gets only the root path and must find the notes itself, while the loop is
 * handed a ready list of paths.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include "features/notes/infrastructure/notes_module_storage.h"

// The notes scan of 10,000 native notes (each with its sidecar) in 500 folders, next to the
// floor: a plain loop that reads the same note and sidecar files one after another.
namespace {
constexpr int kFolders = 500;
constexpr int kNotesPerFolder = 20;

struct Tree {
  QTemporaryDir dir;
  // Holds each note followed by its sidecar, 20,000 paths in all. The folders' own meta.json files
  // are not in it, so the plain loop does not read them.
  QStringList files;

  Tree() {
    // In a raw string the \n below stays a backslash and an n, which JSON reads as a newline.
    const QByteArray note = R"({
  "format": "blocks_v1",
  "version": 1,
  "blocks": [
    {
      "id": "b1",
      "type": "paragraph",
      "delta": [
        {
          "insert": "会议记录与项目推进，一段足够长的正文，让读取不只是打开文件。"
        },
        {
          "insert": "\n"
        }
      ]
    }
  ]
})";
    const QByteArray meta =
        R"({"starred": false, "createdAt": "2026-01-02T03:04:05.000", "updatedAt": "2026-02-03T04:05:06.000"})";
    for (int f = 0; f < kFolders; ++f) {
      // Every 25 folders share a parent, which makes 20 parents: folder 26 becomes 目录 1/子目录 26.
      const QString folder = dir.path() + QStringLiteral("/notes/目录 %1/子目录 %2").arg(f / 25).arg(f);
      // Must come before the writes, because QFile does not create missing directories.
      QDir().mkpath(folder);
      write(folder + QStringLiteral("/meta.json"), R"({"createdAt": "2026-01-01T00:00:00.000"})");
      for (int n = 0; n < kNotesPerFolder; ++n) {
        const QString file = folder + QStringLiteral("/笔记 %1.note").arg(n);
        write(file, note);
        write(file + QStringLiteral(".meta.json"), meta);
        files << file << file + QStringLiteral(".meta.json");
      }
    }
  }

  static void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(bytes);
    }
  }
};

Tree& tree() {
  static Tree shared;
  return shared;
}

void BM_NotesScan(benchmark::State& state) {
  const QString root = tree().dir.path();
  for (auto _ : state) {
    // Blocks until the coroutine finishes, so the whole scan falls inside the timed pass.
    const NotesSnapshot snapshot = QCoro::waitFor(NotesModuleStorage::read(root));
    if (snapshot.notes.size() != kFolders * kNotesPerFolder) {
      state.SkipWithError("the scan missed notes");
    }
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kNotesPerFolder);
}

void BM_PlainReadLoop(benchmark::State& state) {
  const QStringList& files = tree().files;
  for (auto _ : state) {
    qint64 bytes = 0;
    for (const QString& path : files) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) {
        bytes += QString::fromUtf8(file.readAll()).size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  // Counts notes rather than files, though two files are read for each, so the rate compares
  // directly with the scan's.
  state.SetItemsProcessed(state.iterations() * kFolders * kNotesPerFolder);
}
}  // namespace

BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NotesScan)->Unit(benchmark::kMillisecond)->Iterations(5);
