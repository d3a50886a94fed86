/*
 * Checks that a chain starts a job only when the one before it has ended, even if that one threw.
 * Jobs write to a shared log and count themselves as running, which exposes both a wrong order and
 * an overlap.
 */
#include <QString>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "app/state/serial_chain.h"
#include "support/test_support.h"

namespace {

QCoro::Task<void> sleepFor(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}

TEST(SerialChain, JobsRunOneAfterAnotherInOrderWhateverTheirOutcome) {
  SerialChain chain;
  std::vector<QString> log;
  int running = 0;
  // The inner lambda copies name, ms and fail, which are gone when the chain runs it later; the
  // log and counter are shared by reference.
  const auto job = [&](QString name, int ms, bool fail) {
    return [&, name, ms, fail]() -> QCoro::Task<void> {
      EXPECT_EQ(running, 0) << "jobs never overlap";
      ++running;
      log.push_back(name + QStringLiteral(" start"));
      auto sleeping = sleepFor(ms);
      co_await std::move(sleeping);
      log.push_back(name + QStringLiteral(" end"));
      --running;
      if (fail) {
        throw std::runtime_error(name.toStdString());
      }
    };
  };
  // Appended together, awaited afterwards; the first is the slowest and fails.
  auto a = chain.append(job(QStringLiteral("a"), 40, true));
  auto b = chain.append(job(QStringLiteral("b"), 5, false));
  auto c = chain.append(job(QStringLiteral("c"), 1, true));
  // Nobody awaits this task, yet its job must run: drain waits for it, and the log ends with it.
  auto dropped = chain.append(job(QStringLiteral("d"), 1, false));
  Q_UNUSED(dropped);
  EXPECT_THROW(await(std::move(a)), std::runtime_error);
  await(std::move(b));
  EXPECT_THROW(await(std::move(c)), std::runtime_error);
  await(chain.drain());
  EXPECT_EQ(log, (std::vector<QString>{"a start", "a end", "b start", "b end", "c start", "c end", "d start",
                                       "d end"}));
}

// Draining works before the first job as well as after the last.
TEST(SerialChain, DrainOfAnIdleChainEndsAtOnce) {
  SerialChain chain;
  await(chain.drain());
  int runs = 0;
  await(chain.append([&runs]() -> QCoro::Task<void> {
    ++runs;
    co_return;
  }));
  await(chain.drain());
  EXPECT_EQ(runs, 1);
}

}  // namespace
