#include <QMainWindow>
#include <QMouseEvent>
#include <QSignalSpy>
#include <future>
#include <utility>

#include <qcoro/qcorotimer.h>

#include "app/desktop/desktop_app.h"
#include "app/desktop/desktop_shell.h"
#include "app/desktop/quit_drain.h"
#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/shell/navigation_rail_pane.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "app/storage/unwaited_pools.h"
#include "app/storage/write_queue.h"
#include "features/navigation/infrastructure/nav_site_icons.h"
#include "kernel/ui/shell/shell_test_support.h"
#include "support/local_http_server.h"

namespace {

// A queue of the test's own: jobs are names, each taking one turn of the event loop.
struct FakeQueue {
  QStringList jobs;
  QStringList done;
  std::function<void(const QString&)> onDone;

  QuitDrain::Queue queue(QStringList* order) {
    return {[this] { return jobs; }, [this, order] { return runAll(this, order); }};
  }
  static QCoro::Task<void> runAll(FakeQueue* self, QStringList* order) {
    while (!self->jobs.isEmpty()) {
      auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
      co_await std::move(turn);
      const QString job = self->jobs.takeFirst();
      self->done.append(job);
      order->append(job);
      if (self->onDone) {
        self->onDone(job);
      }
    }
  }
};

// The bounds of these tests are far beyond what the work needs, or the work never ends: no
// outcome depends on how fast the machine is.
constexpr int kGenerousBoundMs = 60000;

// A queue whose work never ends.
QuitDrain::Queue neverIdleQueue(const QString& name) {
  return {[name] { return QStringList{name}; },
          []() -> QCoro::Task<void> {
            auto never = QCoro::sleepFor(std::chrono::hours(1));
            co_await std::move(never);
          }};
}

// What the test's log holds once every record reached it; the log is closed afterwards.
QString closedLogText() {
  await(DiagnosticLog::flush());
  const QString text = readFileText(DiagnosticLog::currentFile().value_or(QString()));
  await(DiagnosticLog::close());
  return text;
}

TEST(QuitDrain, FlushesThePagesThenRunsEveryQueueDryUntilAllAreIdleAtOnce) {
  QStringList order;
  FakeQueue persists;
  FakeQueue writes;
  persists.jobs = {"persist-1"};
  // A write that ends queues one more persist, after the persist queue was already waited for.
  writes.onDone = [&](const QString& job) {
    if (job == "write-1") {
      persists.jobs.append("persist-2");
    }
  };
  const auto flush = [&]() -> QCoro::Task<void> {
    order.append("flush");
    writes.jobs.append("write-1");  // the page hands over its text
    co_return;
  };
  QuitDrain drain(flush, {persists.queue(&order), writes.queue(&order)}, kGenerousBoundMs);
  QSignalSpy finished(&drain, &QuitDrain::finished);
  EXPECT_TRUE(drain.start());
  EXPECT_FALSE(drain.start()) << "a second quit request starts no second drain";
  ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
  EXPECT_EQ(order, (QStringList{"flush", "persist-1", "write-1", "persist-2"}));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(finished.first().first().toBool()) << "in time";
  EXPECT_TRUE(drain.leftPending().isEmpty());
  EXPECT_TRUE(drain.pending().isEmpty());
}

TEST(QuitDrain, PastItsBoundItEndsAnywayAndLogsWhatWasPending) {
  TempRoot logs;
  await(DiagnosticLog::configure(logs.path(), false));
  QStringList order;
  FakeQueue done;
  const QuitDrain::Queue stuck = neverIdleQueue("file.workers");
  const auto failingFlush = []() -> QCoro::Task<void> {
    throw std::runtime_error("page could not flush");
    co_return;
  };
  QuitDrain drain(failingFlush, {done.queue(&order), stuck}, 50);
  QSignalSpy finished(&drain, &QuitDrain::finished);
  drain.start();
  ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
  EXPECT_FALSE(finished.first().first().toBool());
  EXPECT_EQ(drain.leftPending(), QStringList{"file.workers"});
  const QString log = closedLogText();
  EXPECT_TRUE(log.contains("\"app.quit\"") && log.contains("page could not flush")) << log.toStdString();
  EXPECT_TRUE(log.contains("still pending: file.workers")) << log.toStdString();
}

// A queue of changes that is still busy when the bound runs out (a slow disk) is waited for;
// the queues of other work are cut off as before.
TEST(QuitDrain, PastItsBoundItStillWaitsForTheQueuesOfChanges) {
  TempRoot logs;
  await(DiagnosticLog::configure(logs.path(), false));
  bool written = false;
  QuitDrain::Queue changes{[&written] { return written ? QStringList() : QStringList{"workspace.persist"}; },
                           [&written]() -> QCoro::Task<void> {
                             while (!written) {
                               auto turn = QCoro::sleepFor(std::chrono::milliseconds(1));
                               co_await std::move(turn);
                             }
                           },
                           true};
  const QuitDrain::Queue stuck = neverIdleQueue("file.workers");
  QuitDrain drain({}, {changes, stuck}, 1);
  QSignalSpy finished(&drain, &QuitDrain::finished);
  drain.start();
  ASSERT_TRUE(waitUntil([&] { return drain.isPastBound(); }, kGenerousBoundMs));
  EXPECT_EQ(finished.count(), 0) << "ended while a change was still being written";
  written = true;  // the disk catches up
  ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
  EXPECT_FALSE(finished.first().first().toBool());
  EXPECT_EQ(drain.leftPending(), QStringList{"file.workers"});
  const QString log = closedLogText();
  EXPECT_TRUE(log.contains("waits past its bound for: workspace.persist")) << log.toStdString();
}

// A page hands its text to the notes write queue, as an editor does, and does not wait.
QCoro::Task<void> handOver(QString file, QString text) {
  startDetached(WriteQueue::run(file, [file, text] { StorageFs::writeTextFile(file, text); }));
  co_return;
}

// The program with its shell shown on a fresh data root.
class RunningProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    await(WorkspaceStore::configureRoot(root, FakeDirectoryPicker::bookmarkFor(root)));
    bootstrap = new OrvikBootstrap(&window);
    window.setCentralWidget(bootstrap);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return bootstrap->stage() == BootstrapStage::ready; }));
    shell = bootstrap->shell();
    ASSERT_NE(shell, nullptr);
  }

  TempHome home;
  FakeDirectoryPicker picker;
  const QString root = home.path("root");
  QMainWindow window;
  OrvikBootstrap* bootstrap = nullptr;
  DesktopShell* shell = nullptr;
};

// The whole program's drain: a page's flush and a route change made just before the quit
// both reach the disk before the drain reports that it is done.
TEST_F(RunningProgram, TheDrainWaitsForTheFlushAndThePersistOfTheLastChange) {
  const QString note = root + "/notes/held.md";
  QObject page;
  shell->services().addQuitFlush(&page, [note] { return handOver(note, QStringLiteral("held text")); });

  QTest::mouseClick(shell->rail()->buttonFor(WorkspaceRoute::stickies), Qt::LeftButton);
  ASSERT_EQ(bootstrap->controller()->state().route, WorkspaceRoute::stickies);
  std::unique_ptr<QuitDrain> drain(makeAppQuitDrain(bootstrap, nullptr, kGenerousBoundMs));
  QSignalSpy finished(drain.get(), &QuitDrain::finished);
  drain->start();
  ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
  EXPECT_TRUE(finished.first().first().toBool());
  EXPECT_EQ(readJsonFile(root + "/settings/ui_state.json")["route"], "stickies");
  EXPECT_EQ(readFileText(note), "held text");
  EXPECT_TRUE(busyWorkerPools().isEmpty());
  EXPECT_TRUE(bootstrap->controller()->isPersistIdle());
}

// Holds the root I/O queue, where the workspace writes run, until released (or the test ends).
class HeldRootQueue {
 public:
  HeldRootQueue() {
    rootIoQueue()->start([released = released_.get_future().share()] { released.wait(); });
  }
  ~HeldRootQueue() { release(); }
  void release() {
    if (!done_) {
      done_ = true;
      released_.set_value();
    }
  }

 private:
  std::promise<void> released_;
  bool done_ = false;
};

// A route change whose write is still queued when the bound runs out reaches the disk before
// the drain reports that it is done.
TEST_F(RunningProgram, AChangeStillBeingWrittenWhenTheBoundRunsOutIsOnDiskAtTheEnd) {
  HeldRootQueue held;
  QTest::mouseClick(shell->rail()->buttonFor(WorkspaceRoute::stickies), Qt::LeftButton);
  ASSERT_EQ(bootstrap->controller()->state().route, WorkspaceRoute::stickies);
  std::unique_ptr<QuitDrain> drain(makeAppQuitDrain(bootstrap, nullptr, 1));
  Json routeAtTheEnd;
  bool persistIdleAtTheEnd = false;
  QObject::connect(drain.get(), &QuitDrain::finished, drain.get(), [&] {
    routeAtTheEnd = readJsonFile(root + "/settings/ui_state.json")["route"];
    persistIdleAtTheEnd = bootstrap->controller()->isPersistIdle();
  });
  QSignalSpy finished(drain.get(), &QuitDrain::finished);
  drain->start();
  ASSERT_TRUE(waitUntil([&] { return drain->isPastBound(); }, kGenerousBoundMs));
  EXPECT_EQ(finished.count(), 0);
  held.release();
  ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
  EXPECT_EQ(routeAtTheEnd, "stickies");
  EXPECT_TRUE(persistIdleAtTheEnd);
}

// A click that arrives once the quit was asked for is not taken: the program would log and
// show a change that the drain may already have passed.
TEST_F(RunningProgram, InputAfterTheDrainStartIsNotTaken) {
  const WorkspaceRoute before = bootstrap->controller()->state().route;
  const WorkspaceRoute other = before == WorkspaceRoute::stickies ? WorkspaceRoute::schedule : WorkspaceRoute::stickies;
  std::unique_ptr<QuitDrain> drain(makeAppQuitDrain(bootstrap, nullptr, kGenerousBoundMs));
  QSignalSpy finished(drain.get(), &QuitDrain::finished);
  drain->start();
  QTest::mouseClick(shell->rail()->buttonFor(other), Qt::LeftButton);
  QTest::keyClick(shell->rail()->buttonFor(other), Qt::Key_Space);
  EXPECT_EQ(bootstrap->controller()->state().route, before);
  ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
}

// A click the window had not handled yet when the quit came (it was busy) is the user's change
// too: it is taken, and written, before the drain ends.
TEST_F(RunningProgram, InputWaitingWhenTheDrainStartsIsTakenAndWritten) {
  const WorkspaceRoute before = bootstrap->controller()->state().route;
  const WorkspaceRoute other = before == WorkspaceRoute::stickies ? WorkspaceRoute::schedule : WorkspaceRoute::stickies;
  QWidget* button = shell->rail()->buttonFor(other);
  const QPointF centre = QRectF(button->rect()).center();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(
        button, new QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  }
  std::unique_ptr<QuitDrain> drain(makeAppQuitDrain(bootstrap, nullptr, kGenerousBoundMs));
  QSignalSpy finished(drain.get(), &QuitDrain::finished);
  drain->start();
  ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
  EXPECT_EQ(bootstrap->controller()->state().route, other);
  EXPECT_EQ(readJsonFile(root + "/settings/ui_state.json")["route"], toStorageName(other).toStdString());
}

// Work that only reads for the eyes (a search, a preview) is not waited for: a quit while it
// runs ends at once; a pool that may write is still waited for.
TEST_F(RunningProgram, TheDrainLeavesWorkThatWritesNothingAndWaitsForTheRest) {
  struct Held {
    std::promise<void> released;
    std::shared_future<void> future = released.get_future().share();
    bool done = false;
    void release() {
      if (!std::exchange(done, true)) released.set_value();
    }
    ~Held() { release(); }
  };
  static QThreadPool* const reading = makeUnwaitedWorkerPool(QStringLiteral("test-reading"), 1);
  static QThreadPool* const writing = makeWorkerPool(QStringLiteral("test-writing"), 1);
  {
    Held search;
    reading->start([future = search.future] { future.wait(); });
    std::unique_ptr<QuitDrain> drain(makeAppQuitDrain(bootstrap, nullptr, kGenerousBoundMs));
    QSignalSpy finished(drain.get(), &QuitDrain::finished);
    drain->start();
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_FALSE(busyWorkerPools().contains(QStringLiteral("test-reading")));
  }
  reading->waitForDone();
  Held write;
  writing->start([future = write.future] { future.wait(); });
  std::unique_ptr<QuitDrain> drain(makeAppQuitDrain(bootstrap, nullptr, kGenerousBoundMs));
  QSignalSpy finished(drain.get(), &QuitDrain::finished);
  drain->start();
  QTest::qWait(0);
  EXPECT_EQ(finished.count(), 0);
  EXPECT_TRUE(drain->pending().contains(QStringLiteral("test-writing")));
  write.release();
  ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
  writing->waitForDone();
}

// A site icon on its way only shows something: a quit ends its download at once, whatever the
// site does, and starts no other.
TEST_F(RunningProgram, AQuitEndsTheSiteIconDownloadsAndStartsNoOther) {
  NavSiteIconService& icons = NavSiteIconService::shared();
  const HttpFetchLimits savedLimits = icons.limits();
  icons.reset();
  icons.limits().timeout = std::chrono::hours(1);
  icons.limits().connectTimeout = std::nullopt;
  LocalHttpServer silentSite(QByteArray(), 200, true);
  icons.request(root, QStringLiteral("navigation/S/C/a.txt"), silentSite.url(QString()), home.path("a.png"));
  ASSERT_TRUE(waitUntil([&] { return silentSite.requests().size() == 1; }));
  ASSERT_EQ(icons.runningCount(), 1);

  std::unique_ptr<QuitDrain> drain(makeAppQuitDrain(bootstrap, nullptr, kGenerousBoundMs));
  QSignalSpy finished(drain.get(), &QuitDrain::finished);
  drain->start();
  ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousBoundMs));
  EXPECT_TRUE(finished.first().first().toBool());
  EXPECT_TRUE(waitUntil([&] { return icons.runningCount() == 0 && !silentSite.anyConnectionOpen(); }))
      << "the download still runs after the quit";

  icons.request(root, QStringLiteral("navigation/S/C/b.txt"), silentSite.url(QStringLiteral("/b")), home.path("b.png"));
  EXPECT_EQ(icons.runningCount(), 0) << "a download started after the quit began";
  EXPECT_FALSE(QFileInfo::exists(home.path("a.png")) || QFileInfo::exists(home.path("b.png")));
  icons.reset();
  icons.limits() = savedLimits;
}

}  // namespace
