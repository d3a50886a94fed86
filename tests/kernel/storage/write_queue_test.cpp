/*
 * Checks the order in which WriteQueue runs jobs and what its waits cover. Jobs are coroutines
 * that note their start and end in a shared log and may stand still at an AsyncGate, so a test
 * decides when each one can finish. Paths with the same key run one after another, while other
 * keys run side by side. A wait covers the jobs queued before it and not those added later. The
 * gated tests open their gates and await their tasks before ending, since anything still pending
 * would show in the counts that other tests check.
 */
#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "app/storage/async_gate.h"
#include "app/storage/write_queue.h"
#include "support/test_support.h"

namespace {

using Gate = std::shared_ptr<AsyncGate>;

Gate closedGate() { return std::make_shared<AsyncGate>(); }

// Records its start, waits until its gate opens (none: goes on at once), records its end and
// fails when asked to.
QCoro::Task<void> heldJob(std::shared_ptr<QStringList> log, QString name, Gate gate, bool fail) {
  log->append(name + QStringLiteral(" start"));
  if (gate && !gate->isOpen()) {
    co_await *gate;
  }
  log->append(name + QStringLiteral(" end"));
  if (fail) {
    throw std::runtime_error("disk full");
  }
}

auto job(std::shared_ptr<QStringList> log, const QString& name, Gate gate = nullptr, bool fail = false) {
  // The lambda copies its arguments and heldJob takes them by value, so they live as long as the
  // suspended coroutine. The job starts when the queue calls the lambda, not when it is made here.
  return [=] { return heldJob(log, name, gate, fail); };
}

TEST(WriteQueue, KeyIgnoresCaseAndSeparatorSpelling) {
  struct Case {
    QString a;
    QString b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"/r/A/x.TXT", "/r/a/x.txt", true},
      {"C:\\Data\\Notes\\a.md", "c:/data/notes/a.md", true},
      {"/r//notes///a.md", "/r/notes/a.md", true},
      {"/r/notes/", "/r/notes", true},
      {"/", "//", true},
      {"/r/notes", "/r/notes2", false},
      {"/r/a.md ", "/r/a.md", false},  // blanks belong to the name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteQueue::key(c.a) == WriteQueue::key(c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
  }
}

TEST(WriteQueue, RunsJobsOfOneKeyInCallOrderAndGoesOnAfterAFailure) {
  TempRoot root;
  auto log = std::make_shared<QStringList>();
  const Gate release = closedGate();
  auto first = WriteQueue::enqueue(root.file("A/x.txt"), job(log, "first", release));
  // Other case, backslashes and a trailing slash still name the first job's file, so all three
  // share one key.
  auto second = WriteQueue::enqueue(root.file("a\\X.TXT"), job(log, "second", nullptr, true));
  auto third = WriteQueue::enqueue(root.file("a//x.txt/"), job(log, "third"));
  auto other = WriteQueue::enqueue(root.file("y.txt"), job(log, "other"));
  // The job called other has already finished, so only the key held by the gate is still pending.
  EXPECT_EQ(WriteQueue::pendingPaths(), 1);  // another key runs at once, side by side
  QCoreApplication::processEvents();
  EXPECT_EQ(*log, (QStringList{"first start", "other start", "other end"}));

  release->open();
  await(std::move(first));
  // The error reaches whoever awaits the second job, and the third still runs after it.
  EXPECT_THROW(await(std::move(second)), std::runtime_error);
  await(std::move(third));
  await(std::move(other));
  EXPECT_EQ(*log, (QStringList{"first start", "other start", "other end", "first end", "second start", "second end",
                               "third start", "third end"}));
  EXPECT_EQ(WriteQueue::pendingPaths(), 0);
}

TEST(WriteQueue, WaitForWritesUnderCoversTheFolderAndBelowQueuedSoFar) {
  TempRoot root;
  auto log = std::make_shared<QStringList>();
  const Gate inside = closedGate();
  const Gate sibling = closedGate();
  const Gate later = closedGate();
  auto insideWrite = WriteQueue::enqueue(root.file("notes/A/a.md"), job(log, "inside", inside));
  auto siblingWrite = WriteQueue::enqueue(root.file("notes2/b.md"), job(log, "sibling", sibling));
  // The wait takes in notes/A/a.md whatever the case of the folder name. The folder notes2 only
  // shares the beginning of that name, and the write to notes/c.md is queued after the wait.
  auto waiting = WriteQueue::waitForWritesUnder(root.file("NOTES/"));
  auto laterWrite = WriteQueue::enqueue(root.file("notes/c.md"), job(log, "later", later));
  QCoreApplication::processEvents();
  EXPECT_FALSE(waiting.isReady());

  inside->open();
  // Neither the sibling folder nor the later write holds it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.isReady(); }));
  await(std::move(waiting));
  EXPECT_FALSE(siblingWrite.isReady());
  EXPECT_FALSE(laterWrite.isReady());

  sibling->open();
  later->open();
  await(std::move(insideWrite));
  await(std::move(siblingWrite));
  await(std::move(laterWrite));
}

TEST(WriteQueue, WaitForIdleCoversEveryJobQueuedSoFar) {
  TempRoot root;
  auto log = std::make_shared<QStringList>();
  await(WriteQueue::waitForIdle());  // nothing queued: ends at once

  const Gate a = closedGate();
  const Gate b = closedGate();
  const Gate after = closedGate();
  auto first = WriteQueue::enqueue(root.file("a.txt"), job(log, "a", a));
  auto second = WriteQueue::enqueue(root.file("b/b.txt"), job(log, "b", b));
  auto idle = WriteQueue::waitForIdle();
  // This job has the same key as the first but is queued after the wait began, so idle must end
  // without it.
  auto later = WriteQueue::enqueue(root.file("a.txt"), job(log, "after", after));

  a->open();
  QCoreApplication::processEvents();
  // The first path is done, but b/b.txt is still held, and one unfinished job is enough to keep
  // the wait going.
  EXPECT_FALSE(idle.isReady());
  b->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle.isReady(); }));
  await(std::move(idle));
  EXPECT_FALSE(later.isReady());

  after->open();
  await(std::move(first));
  await(std::move(second));
  await(std::move(later));
  EXPECT_EQ(WriteQueue::pendingPaths(), 0);
}

TEST(WriteQueue, RunHandsBackTheResultOfWorkOnThePool) {
  TempRoot root;
  EXPECT_EQ(await(WriteQueue::run(root.file("n.txt"), [] { return 42; })), 42);
  // An exception thrown by the work is carried back to the awaiting side, and the key is freed
  // afterwards as after a success.
  EXPECT_THROW(await(WriteQueue::run(root.file("n.txt"), []() -> int { throw std::runtime_error("no"); })),
               std::runtime_error);
  EXPECT_EQ(WriteQueue::pendingPaths(), 0);
}

}  // namespace
