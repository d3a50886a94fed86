#include "app/desktop/quit_drain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <algorithm>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "app/desktop/desktop_app.h"
#include "app/desktop/desktop_shell.h"
#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/state/workspace_controller.h"
#include "app/storage/io_queues.h"
#include "app/storage/unwaited_pools.h"
#include "app/storage/write_queue.h"
#include "app/storage/write_retries.h"

namespace {
// How long the last record may take to reach the log before the program goes on quitting.
constexpr int kLastRecordWaitMs = 500;

WorkspaceController* currentController(const QPointer<OrvikBootstrap>& bootstrap) {
  return bootstrap ? bootstrap->controller() : nullptr;
}

QCoro::Task<void> flushShellPages(QPointer<OrvikBootstrap> bootstrap) {
  // What only shows something (a site icon on its way) would keep the drain or the exit busy.
  cancelWorkAtQuit();
  DesktopShell* shell = bootstrap ? bootstrap->shell() : nullptr;
  if (shell != nullptr) {
    auto flushing = shell->services().flushForQuit();
    co_await std::move(flushing);
  }
  // A write that failed earlier (a full disk since freed) gets its last chance now.
  if (WorkspaceController* controller = currentController(bootstrap)) {
    auto retrying = controller->retryUnsaved();
    co_await std::move(retrying);
  } else {
    WriteRetries::retryAll();
  }
}

QCoro::Task<void> waitForPersists(QPointer<OrvikBootstrap> bootstrap) {
  if (WorkspaceController* controller = currentController(bootstrap)) {
    auto waiting = controller->waitForPersistIdle();
    co_await std::move(waiting);
  }
}

QCoro::Task<void> waitForWorkerPools() {
  // The pools have no signal for running dry: look again after a short pause.
  while (!busyWorkerPools().isEmpty()) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
    co_await std::move(pause);
  }
}

std::vector<QuitDrain::Queue> appQueues(const QPointer<OrvikBootstrap>& bootstrap) {
  return {
      {[bootstrap] {
         WorkspaceController* controller = currentController(bootstrap);
         return controller && !controller->isPersistIdle() ? QStringList{QStringLiteral("workspace.persist")}
                                                           : QStringList();
       },
       [bootstrap] { return waitForPersists(bootstrap); }, true},
      {[] { return WriteQueue::pendingPaths() > 0 ? QStringList{QStringLiteral("notes.write")} : QStringList(); },
       [] { return WriteQueue::waitForIdle(); }, true},
      // The root I/O queue, the file workers and the diagnostics writer among them.
      {[] { return busyWorkerPools(); }, [] { return waitForWorkerPools(); }},
  };
}

}  // namespace

QuitDrain::QuitDrain(std::function<QCoro::Task<void>()> flushPages, std::vector<Queue> queues, int boundMs,
                     QObject* parent)
    : QObject(parent), flushPages_(std::move(flushPages)), queues_(std::move(queues)) {
  bound_.setSingleShot(true);
  bound_.setInterval(boundMs);
  connect(&bound_, &QTimer::timeout, this, &QuitDrain::boundRanOut);
}

bool QuitDrain::start() {
  if (started_) {
    return false;
  }
  started_ = true;
  QPointer<QuitDrain> self(this);
  // Input the window took before the quit was asked for, still waiting while the window was
  // busy, is the user's too: it is delivered first, and only then is input shut out.
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  if (!self) {
    return true;
  }
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->installEventFilter(this);
  }
  bound_.start();
  startDetached(run());
  return true;
}

QStringList QuitDrain::pending() const {
  QStringList names;
  for (const Queue& queue : queues_) {
    names.append(queue.pending());
  }
  return names;
}

bool QuitDrain::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}

bool QuitDrain::allIdle(bool changesOnly) const {
  return std::all_of(queues_.begin(), queues_.end(), [changesOnly](const Queue& queue) {
    return (changesOnly && !queue.holdsChanges) || queue.pending().isEmpty();
  });
}

QCoro::Task<void> QuitDrain::run() {
  QPointer<QuitDrain> self(this);
  if (flushPages_) {
    try {
      auto flushing = flushPages_();
      co_await std::move(flushing);
    } catch (...) {
      DiagnosticLog::error(QStringLiteral("app.quit"), std::current_exception());
    }
  }
  if (!self) {
    co_return;
  }
  auto dry = self->runDry(false);
  co_await std::move(dry);
  if (self) {
    self->finish(!self->pastBound_);
  }
}

QCoro::Task<void> QuitDrain::runDry(bool changesOnly) {
  QPointer<QuitDrain> self(this);
  // A queue that runs dry may fill another (a persist logs its timing): go round until one
  // look finds all of them idle.
  while (self && !self->finished_ && !self->allIdle(changesOnly)) {
    for (std::size_t index = 0; self && !self->finished_ && index < self->queues_.size(); ++index) {
      const Queue& queue = self->queues_[index];
      if ((changesOnly && !queue.holdsChanges) || queue.pending().isEmpty()) {
        continue;
      }
      try {
        auto waiting = queue.waitForIdle();
        co_await std::move(waiting);
      } catch (...) {
        DiagnosticLog::error(QStringLiteral("app.quit"), std::current_exception());
      }
    }
    if (self && !self->finished_ && !self->allIdle(changesOnly)) {
      // Work handed from a worker back to the loop needs a turn of the loop to show.
      auto turn = QCoro::sleepFor(std::chrono::milliseconds(1));
      co_await std::move(turn);
    }
  }
}

void QuitDrain::boundRanOut() {
  pastBound_ = true;
  if (allIdle(true)) {
    finish(false);
    return;
  }
  // Ending now would drop changes the program took before the quit: the slow disk gets its time.
  QStringList waitingFor;
  for (const Queue& queue : queues_) {
    if (queue.holdsChanges) {
      waitingFor.append(queue.pending());
    }
  }
  DiagnosticLog::error(QStringLiteral("app.quit"),
                       QStringLiteral("quit waits past its bound for: ") + waitingFor.join(QStringLiteral(", ")));
  startDetached(finishPastBound());
}

QCoro::Task<void> QuitDrain::finishPastBound() {
  QPointer<QuitDrain> self(this);
  auto dry = runDry(true);
  co_await std::move(dry);
  if (self) {
    self->finish(false);
  }
}

void QuitDrain::finish(bool inTime) {
  if (finished_) {
    return;
  }
  finished_ = true;
  bound_.stop();
  if (unsavedCheck_) {
    unsavedAtEnd_ = unsavedCheck_();
  }
  if (!unsavedAtEnd_.isEmpty()) {
    DiagnosticLog::error(QStringLiteral("app.quit"), QStringLiteral("quitting with changes that could not be saved: ") +
                                                         unsavedAtEnd_.join(QStringLiteral(", ")));
  }
  if (!inTime) {
    leftPending_ = pending();
    DiagnosticLog::error(QStringLiteral("app.quit"), QStringLiteral("quitting with work still pending: ") +
                                                         leftPending_.join(QStringLiteral(", ")));
  }
  if (!inTime || !unsavedAtEnd_.isEmpty()) {
    DiagnosticLog::waitForWrites(kLastRecordWaitMs);
  }
  Q_EMIT finished(inTime);
}

QuitDrain* makeAppQuitDrain(QPointer<OrvikBootstrap> bootstrap, QObject* parent, int boundMs) {
  auto* drain =
      new QuitDrain([bootstrap] { return flushShellPages(bootstrap); }, appQueues(bootstrap), boundMs, parent);
  drain->setUnsavedCheck([bootstrap] {
    WorkspaceController* controller = currentController(bootstrap);
    return controller ? controller->unsavedLabels() : WriteRetries::labels();
  });
  return drain;
}
