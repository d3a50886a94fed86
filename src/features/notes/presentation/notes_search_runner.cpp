#include "features/notes/presentation/notes_search_runner.h"

#include <QThreadPool>
#include <mutex>

#include "app/storage/io_queues.h"
#include "app/storage/unwaited_pools.h"

// Everything the worker touches: the texts and the index live on the worker thread only (its
// pool has one thread, so runs never overlap); the owner pointer is guarded, so a run that
// ends after its owner is gone reports nowhere.
struct NotesSearchRunner::Shared {
  std::atomic<quint64> generation{0};
  NotesSearchTextCache texts;
  std::shared_ptr<const NotesSearchIndex> index;
  // The last finished run's, so that the next letter typed looks only where its hits can be.
  NotesSearchTrail trail;
  std::mutex ownerMutex;
  NotesSearchRunner* owner = nullptr;
};

namespace {
QThreadPool* searchPool() {
  static QThreadPool* pool = makeUnwaitedWorkerPool(QStringLiteral("notes-search"), 1);
  return pool;
}
}  // namespace

NotesSearchRunner::NotesSearchRunner(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

NotesSearchRunner::~NotesSearchRunner() {
  std::lock_guard lock(shared_->ownerMutex);
  shared_->owner = nullptr;
  shared_->generation.fetch_add(1);
}

void NotesSearchRunner::prepare(const SharedList<NoteFolder>& folders, const SharedList<NoteEntry>& notes,
                                NotesTreeSortMode mode) {
  if (running_) {
    // The run in flight updates the index itself; the next one will see these lists.
    return;
  }
  start(folders, notes, mode, QString(), false);
}

quint64 NotesSearchRunner::search(const SharedList<NoteFolder>& folders, const SharedList<NoteEntry>& notes,
                                  NotesTreeSortMode mode, const QString& query) {
  start(folders, notes, mode, query, true);
  running_ = true;
  return latest_;
}

void NotesSearchRunner::cancel() {
  latest_ = shared_->generation.fetch_add(1) + 1;
  running_ = false;
}

void NotesSearchRunner::start(const SharedList<NoteFolder>& folders, const SharedList<NoteEntry>& notes,
                              NotesTreeSortMode mode, const QString& query, bool report) {
  latest_ = shared_->generation.fetch_add(1) + 1;
  const quint64 run = latest_;
  searchPool()->start([shared = shared_, run, folders, notes, mode, query, report] {
    const NotesSearchCancel cancelled{&shared->generation, run};
    if (cancelled()) {
      return;
    }
    if (!shared->index || !shared->index->covers(folders, notes, mode)) {
      auto index = NotesSearchIndex::build(folders, notes, mode, shared->texts, shared->index.get(), cancelled);
      if (!index) {
        return;
      }
      shared->index = std::move(index);
    }
    if (!report) {
      return;
    }
    std::optional<NotesSearchMatches> matches = searchNotesIndex(shared->index, query, cancelled, &shared->trail);
    if (!matches) {
      return;
    }
    std::lock_guard lock(shared->ownerMutex);
    if (shared->owner && !cancelled()) {
      QMetaObject::invokeMethod(
          shared->owner,
          [owner = shared->owner, run, matches = std::move(*matches)]() mutable {
            owner->deliver(run, std::move(matches));
          },
          Qt::QueuedConnection);
    }
  });
}

void NotesSearchRunner::deliver(quint64 run, NotesSearchMatches matches) {
  // A newer run was asked for while this one's answer was on its way.
  if (run != latest_) {
    return;
  }
  running_ = false;
  Q_EMIT finished(run, std::move(matches));
}
