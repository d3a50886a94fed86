#include "app/state/workspace_controller.h"

#include <QPointer>
#include <algorithm>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/state/root_lock.h"
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_seed.h"
#include "app/state/workspace_store.h"
#include "app/state/workspace_write_scope.h"
#include "app/storage/io_queues.h"
#include "app/storage/stale_temporary_files.h"
#include "app/storage/write_retries.h"

WorkspaceController::WorkspaceController(QObject* parent)
    : QObject(parent), state_(WorkspaceSeed::build()), persisted_(std::make_shared<PersistRecord>()) {
  QPointer<WorkspaceController> self(this);
  persisted_->unsavedChanged = [self] {
    if (self) {
      Q_EMIT self->unsavedChanged();
    }
  };
  connect(&WriteRetries::instance(), &WriteRetries::changed, this, &WorkspaceController::unsavedChanged);
}

WorkspaceController::~WorkspaceController() = default;

Json WorkspaceController::stateScale(const WorkspaceState& state) {
  qint64 boards = 0;
  qint64 tasks = 0;
  for (const TaskWorkspace& space : listItems(state.workspaces)) {
    boards += space.boards.size();
    for (const TaskBoard& board : space.boards) {
      tasks += board.tasks.size();
    }
  }
  Json scale = Json::object();
  scale["notes"] = listItems(state.notes).size();
  scale["folders"] = listItems(state.folders).size();
  scale["trashNotes"] = listItems(state.trashNotes).size();
  scale["workspaces"] = listItems(state.workspaces).size();
  scale["boards"] = boards;
  scale["tasks"] = tasks;
  scale["events"] = listItems(state.events).size();
  scale["stickies"] = listItems(state.stickyNotes).size();
  scale["canvases"] = listItems(state.canvasWorkspaces).size();
  scale["passwords"] = listItems(state.passwordEntries).size();
  return scale;
}

QCoro::Task<void> WorkspaceController::load() {
  if (loaded_) {
    co_return;
  }
  loaded_ = true;
  QPointer<WorkspaceController> self(this);
  auto measured = DiagnosticLog::measure(
      QStringLiteral("workspace.load"), [this] { return loadSteps(); },
      [self] { return self ? stateScale(self->state_) : Json::object(); });
  co_await std::move(measured);
  if (!self) {
    co_return;
  }
  persisted_->rowBase.assign(workspaceModuleTable().size(), state_);
  Q_EMIT changed();
  // Not awaited: the sweep runs beside the first frames and only ever logs.
  startDetached(removeStaleTemporaryFiles(state_.storage.path));
}

QCoro::Task<void> WorkspaceController::removeStaleTemporaryFiles(QString root) {
  // Left by writes that an earlier run did not finish; none of this run's can be that old.
  auto sweeping = runOn(fileIoPool(), [root] {
    return stale_temporary_files::remove(root, stale_temporary_files::processStartMicros());
  });
  const QStringList removed = co_await std::move(sweeping);
  if (!removed.isEmpty()) {
    Json paths = Json::array();
    for (const QString& path : removed) {
      paths.push_back(path.toStdString());
    }
    DiagnosticLog::state(QStringLiteral("storage.staleTemporaryFiles"), Json{{"removed", paths}});
  }
}

QCoro::Task<void> WorkspaceController::loadSteps() {
  QPointer<WorkspaceController> self(this);
  auto reading = WorkspaceStore::load();
  std::optional<WorkspaceLoad> read = co_await std::move(reading);
  if (!read) {
    // Writing the built-in state anywhere here could overwrite a real workspace.
    throw WorkspaceRootError("no valid data root is configured");
  }
  if (!self) {
    co_return;
  }
  state_ = std::move(read->state);
  loadNotices_ = std::move(read->notices);
  persisted_->rootLock = std::move(read->rootLock);
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    if (row.reload == nullptr) {
      continue;
    }
    auto reloading = row.reload(*this);
    co_await std::move(reloading);
    if (!self) {  // a reload may wait on the disk; the controller may be gone by then
      co_return;
    }
  }
}

void WorkspaceController::replaceState(WorkspaceState next) { state_ = std::move(next); }

void WorkspaceController::notify() { Q_EMIT changed(); }

void WorkspaceController::notifyAndPersist() {
  Q_EMIT changed();
  // Not awaited: the write runs behind the earlier ones and its failure ends in the log.
  startDetached(persistInBackground());
}

QCoro::Task<void> WorkspaceController::persistInBackground() {
  std::exception_ptr failure;
  try {
    auto persisting = persist();
    co_await std::move(persisting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    DiagnosticLog::error(QStringLiteral("workspace.persist"), failure);
  }
}

QCoro::Task<void> WorkspaceController::persist() {
  if (persisted_->rowBase.empty()) {
    // Until a load has succeeded the state is the built-in one; writing it could replace the
    // files of the very root that is about to be read.
    throw WorkspaceRootError("the workspace has not been loaded");
  }
  std::shared_ptr<PersistRecord> record = persisted_;
  if (!record->pending) {
    record->pending = std::make_shared<PersistGroup>();
    record->pending->queuedAtMicros = DiagnosticLog::nowMicros();
  }
  // Taken now: a later change must not leak into this write unless it asks for a persist too.
  std::shared_ptr<PersistGroup> group = record->pending;
  group->snapshot = state_;
  if (!record->running) {
    // Not awaited here: it lives on its own and ends when no group is left.
    startDetached(drivePersists(record));
  }
  co_await group->done;
  if (group->failure) {
    std::rethrow_exception(group->failure);
  }
}

QCoro::Task<void> WorkspaceController::drivePersists(std::shared_ptr<PersistRecord> record) {
  while (record->pending) {
    std::shared_ptr<PersistGroup> group = std::move(record->pending);
    record->pending.reset();
    record->running = group;
    try {
      auto running = runPersist(record, group->snapshot, group->queuedAtMicros);
      co_await std::move(running);
    } catch (...) {
      group->failure = std::current_exception();
    }
    group->done.open();
  }
  record->running.reset();
}

QCoro::Task<void> WorkspaceController::runPersist(std::shared_ptr<PersistRecord> record, WorkspaceState snapshot,
                                                  qint64 queuedAtMicros) {
  // Each row against the state it was last written from, when this write runs: a row whose
  // write failed still differs from it and is written again here.
  const std::vector<WorkspaceModuleRow>& table = workspaceModuleTable();
  WorkspaceWriteScope scope;
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (table[row].inWriteScope && table[row].onlyWhenChanged) {
      scope.set(row, table[row].changedBetween(record->rowBase[row], snapshot));
    }
  }
  const qint64 waitMs = (DiagnosticLog::nowMicros() - queuedAtMicros) / 1000;
  std::exception_ptr failure;
  try {
    auto measured = DiagnosticLog::measure(
        QStringLiteral("workspace.persist"), [snapshot, scope] { return WorkspaceStore::write(snapshot, scope); },
        [waitMs, scope, snapshot] {
          Json fields = Json::object();
          fields["queueWaitMs"] = waitMs;
          fields["modules"] = scope.describe().join(u',').toStdString();
          const Json scale = stateScale(snapshot);
          for (auto it = scale.begin(); it != scale.end(); ++it) {
            fields[it.key()] = it.value();
          }
          return fields;
        });
    co_await std::move(measured);
  } catch (...) {
    failure = std::current_exception();
  }
  // Which rows failed: those the write names, or every row of the scope when it wrote nothing.
  std::map<std::size_t, std::exception_ptr> failed;
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const WorkspaceWriteError& error) {
      for (const WorkspaceWriteError::Failure& row : error.failures()) {
        for (std::size_t index = 0; index < table.size(); ++index) {
          if (QString::fromLatin1(table[index].name) == row.row) failed[index] = row.error;
        }
      }
      // The caller hears of the first row's own failure, as a one-row write would give it.
      if (!error.failures().empty()) failure = error.failures().front().error;
    } catch (...) {
      for (std::size_t row = 0; row < table.size(); ++row) {
        if (table[row].inWriteScope && scope.includes(row)) failed[row] = failure;
      }
    }
  }
  const std::size_t unsavedBefore = record->unsaved.size();
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (!table[row].inWriteScope) {
      continue;
    }
    if (const auto found = failed.find(row); found != failed.end()) {
      record->unsaved[row] = found->second;
      record->lastFailure = found->second;
    } else {
      // Written now, or nothing of it changed since it last was.
      record->rowBase[row] = snapshot;
      record->unsaved.erase(row);
    }
  }
  if (record->unsaved.empty()) {
    record->lastFailure = nullptr;
  }
  if (!failed.empty() || unsavedBefore != record->unsaved.size()) {
    if (record->unsavedChanged) record->unsavedChanged();
  }
  // The module writes that failed get their next try with each persist.
  WriteRetries::retryAll();
  if (failure) {
    std::rethrow_exception(failure);
  }
}

QStringList WorkspaceController::unsavedLabels() const {
  QStringList labels;
  const std::vector<WorkspaceModuleRow>& table = workspaceModuleTable();
  for (const auto& [row, error] : persisted_->unsaved) {
    const QString label = QString::fromUtf8(table[row].label ? table[row].label : table[row].name);
    if (!labels.contains(label)) labels.append(label);
  }
  for (const QString& label : WriteRetries::labels()) {
    if (!labels.contains(label)) labels.append(label);
  }
  return labels;
}

std::exception_ptr WorkspaceController::lastSaveFailure() const {
  if (std::exception_ptr module = WriteRetries::lastError()) {
    if (!persisted_->lastFailure) return module;
  }
  return persisted_->lastFailure;
}

QCoro::Task<void> WorkspaceController::retryUnsaved() {
  if (persisted_->unsaved.empty()) {
    WriteRetries::retryAll();
    co_return;
  }
  // The persist hands the module writes back as well.
  auto persisting = persistInBackground();
  co_await std::move(persisting);
}

std::vector<WorkspaceLoadNotice> WorkspaceController::takeLoadNotices(const QString& row) {
  std::vector<WorkspaceLoadNotice> taken;
  std::vector<WorkspaceLoadNotice> kept;
  for (WorkspaceLoadNotice& notice : loadNotices_) {
    (notice.row == row ? taken : kept).push_back(std::move(notice));
  }
  loadNotices_ = std::move(kept);
  return taken;
}

QCoro::Task<void> WorkspaceController::whenPersisted() {
  // The pending group is written after the running one, so it alone marks the end.
  std::shared_ptr<PersistGroup> last = persisted_->pending ? persisted_->pending : persisted_->running;
  if (last && !last->done.isOpen()) {
    co_await last->done;
  }
}

QCoro::Task<void> WorkspaceController::waitForPersistIdle() {
  std::shared_ptr<PersistRecord> record = persisted_;
  while (record->running || record->pending) {
    std::shared_ptr<PersistGroup> last = record->pending ? record->pending : record->running;
    co_await last->done;
  }
}

void WorkspaceController::setRoute(WorkspaceRoute route) {
  DiagnosticLog::event(QStringLiteral("route.change"), Json{{"route", toStorageName(route).toStdString()}});
  WorkspaceState next = state_;
  next.route = route;
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    if (row.enterRoute != nullptr) {
      row.enterRoute(route, next);
    }
  }
  replaceState(std::move(next));
  notifyAndPersist();
}

void WorkspaceController::reorderPrimaryRoutes(int newIndex, int oldIndex) {
  std::vector<WorkspaceRoute> order = listItems(state_.routeOrder);
  const int count = static_cast<int>(order.size());
  if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) {
    return;
  }
  const WorkspaceRoute moved = order[static_cast<size_t>(oldIndex)];
  order.erase(order.begin() + oldIndex);
  const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
  order.insert(order.begin() + target, moved);
  WorkspaceState next = state_;
  next.routeOrder = makeSharedList(std::move(order));
  replaceState(std::move(next));
  notifyAndPersist();
}

void WorkspaceController::setPrimaryRouteVisibility(WorkspaceRoute route, bool visible) {
  if (!isPrimaryRoute(route)) {
    return;
  }
  const std::vector<WorkspaceRoute>& current = listItems(state_.hiddenPrimaryRoutes);
  std::vector<WorkspaceRoute> hidden = current;
  if (visible) {
    hidden.erase(std::remove(hidden.begin(), hidden.end(), route), hidden.end());
  } else if (std::find(hidden.begin(), hidden.end(), route) == hidden.end()) {
    hidden.push_back(route);
  }
  const std::vector<WorkspaceRoute>& order = listItems(state_.routeOrder);
  std::vector<WorkspaceRoute> normalized = normalizeHiddenPrimaryRoutes(hidden, order);
  const auto sameMembers = [](std::vector<WorkspaceRoute> a, std::vector<WorkspaceRoute> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
  };
  if (sameMembers(normalized, current)) {
    return;
  }
  const std::vector<WorkspaceRoute> visibleRoutes = buildVisiblePrimaryRoutes(order, normalized);
  WorkspaceState next = state_;
  next.route = normalizeVisibleWorkspaceRoute(state_.route, visibleRoutes);
  next.hiddenPrimaryRoutes = makeSharedList(std::move(normalized));
  replaceState(std::move(next));
  notifyAndPersist();
}

void WorkspaceController::updatePreferences(const PreferenceChanges& changes) {
  WorkspaceState next = state_;
  next.preferences.scheduleShowCompletedEvents =
      changes.scheduleShowCompletedEvents.value_or(state_.preferences.scheduleShowCompletedEvents);
  next.preferences.scheduleShowTaskDueItems =
      changes.scheduleShowTaskDueItems.value_or(state_.preferences.scheduleShowTaskDueItems);
  replaceState(std::move(next));
  notifyAndPersist();
}
