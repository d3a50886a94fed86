#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state.h"
#include "app/storage/async_gate.h"
#include "base/json_value.h"

class WorkspaceRootLock;

// New values of the schedule page's two view switches; an unset member keeps its value.
struct PreferenceChanges {
  std::optional<bool> scheduleShowCompletedEvents;
  std::optional<bool> scheduleShowTaskDueItems;
};

// The single holder of the current WorkspaceState for one data root. Views read state() and
// redraw on changed(); each module's own operations build a new state, hand it to replaceState()
// and end in notifyAndPersist() (or notify() for modules that write their own files). After each
// load the registered modules reload in table order (workspace_module_table.h). Persists run one
// at a time, each writing a snapshot into that snapshot's own data root; requests made while
// one runs collapse into a single next persist of the newest snapshot. Each row of the table
// is written on its own: a row whose write failed stays unsaved, and every later persist (the
// one before a quit among them) writes it again until it succeeds. The loaded root stays locked
// against other programs while the controller or one of its persists lives.
class WorkspaceController : public QObject {
  Q_OBJECT

 public:
  explicit WorkspaceController(QObject* parent = nullptr);
  ~WorkspaceController() override;

  const WorkspaceState& state() const { return state_; }

  // Reads the configured data root once; later calls return at once, also after a failure.
  // Fails with WorkspaceRootError when no valid root is configured (nothing is written then),
  // or with the read's own failure; the state and listeners are left as they were.
  QCoro::Task<void> load();
  bool isLoaded() const { return loaded_; }

  // Queues a write of the current state and ends once that state (or a newer one) is on disk;
  // passes on the failure of the write that carried it. Before a load has succeeded nothing is
  // written and it fails with WorkspaceRootError.
  QCoro::Task<void> persist();
  // Ends once every persist asked for before the call has ended.
  QCoro::Task<void> whenPersisted();
  // True when no persist is queued or running.
  bool isPersistIdle() const { return !persisted_->running && !persisted_->pending; }
  // Ends once no persist is queued or running, also those asked for while it waits.
  QCoro::Task<void> waitForPersistIdle();

  // Puts a new state in place; listeners hear of it through notify() or notifyAndPersist().
  void replaceState(WorkspaceState next);
  void notify();
  // Notifies, then starts a persist without waiting; its failure only reaches the log.
  void notifyAndPersist();

  // What could not be saved so far, in the user's words: the labels of the rows whose last
  // write failed, then those of the module writes waiting for another try (WriteRetries).
  QStringList unsavedLabels() const;
  // The failure behind the unsaved change made last, or none.
  std::exception_ptr lastSaveFailure() const;
  // Writes again, now, the rows whose last write failed and hands the failed module writes
  // back to their modules; ends once that persist has ended.
  QCoro::Task<void> retryUnsaved();

  // The files of the module named row that the load could not use as they stood, each given
  // out once.
  std::vector<WorkspaceLoadNotice> takeLoadNotices(const QString& row);

  void setRoute(WorkspaceRoute route);
  void reorderPrimaryRoutes(int newIndex, int oldIndex);
  void setPrimaryRouteVisibility(WorkspaceRoute route, bool visible);
  void updatePreferences(const PreferenceChanges& changes);

 Q_SIGNALS:
  void changed();
  // unsavedLabels() may have changed.
  void unsavedChanged();

 private:
  // Every request made while a persist runs joins the one pending group; the group writes the
  // newest snapshot handed to it and every request in it shares that write's outcome.
  struct PersistGroup {
    WorkspaceState snapshot;
    qint64 queuedAtMicros = 0;  // the group's first request, for the queue-wait field
    AsyncGate done;
    std::exception_ptr failure;
  };
  // What outlives the controller: persists still running or pending when it goes away complete
  // and record their snapshot here.
  struct PersistRecord {
    // Per row of the module table: the state it was last written from (or loaded from); empty
    // until a load has succeeded.
    std::vector<WorkspaceState> rowBase;
    // The rows whose last write failed, with the failure.
    std::map<std::size_t, std::exception_ptr> unsaved;
    std::exception_ptr lastFailure;
    std::shared_ptr<PersistGroup> running;
    std::shared_ptr<PersistGroup> pending;
    // Held while the controller or a persist of its root lives.
    std::shared_ptr<WorkspaceRootLock> rootLock;
    std::function<void()> unsavedChanged;
  };

  // The ten counts that go with the load and persist records.
  static Json stateScale(const WorkspaceState& state);
  QCoro::Task<void> loadSteps();
  static QCoro::Task<void> removeStaleTemporaryFiles(QString root);
  QCoro::Task<void> persistInBackground();
  // Writes the pending groups one after another until none is left.
  static QCoro::Task<void> drivePersists(std::shared_ptr<PersistRecord> record);
  static QCoro::Task<void> runPersist(std::shared_ptr<PersistRecord> record, WorkspaceState snapshot,
                                      qint64 queuedAtMicros);

  WorkspaceState state_;
  bool loaded_ = false;
  std::shared_ptr<PersistRecord> persisted_;
  std::vector<WorkspaceLoadNotice> loadNotices_;
};
