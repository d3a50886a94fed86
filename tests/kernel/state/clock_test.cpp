#include <atomic>
#include <thread>

#include "base/clock.h"
#include "base/unique_clock.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

TEST(Clock, EveryReadingComesFromTheInstalledClock) {
  const QDateTime at(QDate(2026, 3, 21), QTime(10, 58, 3, 12));
  FakeClock clock(at.toMSecsSinceEpoch() * 1000 + 345);
  EXPECT_EQ(currentEpochMicros(), at.toMSecsSinceEpoch() * 1000 + 345);
  EXPECT_EQ(currentEpochMillis(), at.toMSecsSinceEpoch());
  EXPECT_EQ(currentStopwatchMicros(), currentEpochMicros());
  EXPECT_EQ(currentLocalDateTime(), at);
  EXPECT_EQ(currentLocalDateTime().timeSpec(), Qt::LocalTime);
  EXPECT_EQ(currentUtcDateTime(), at);
  EXPECT_EQ(currentUtcDateTime().timeSpec(), Qt::UTC);
  EXPECT_EQ(currentLocalDate(), QDate(2026, 3, 21));

  sleepOnClock(std::chrono::milliseconds(25));  // passes on the clock, not on the machine
  EXPECT_EQ(currentLocalDateTime(), at.addMSecs(25));

  // Before the epoch the milliseconds round down, as the instant's calendar fields do.
  clock.set(-1);
  EXPECT_EQ(currentEpochMillis(), -1);
  EXPECT_EQ(currentUtcDateTime(), QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
}

TEST(Clock, InstallingAnswersTheClockReplacedAndNullRestoresTheSystemClock) {
  const qint64 past = QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
  {
    const FakeClock outer(past);
    {
      const FakeClock inner(past + 5);
      EXPECT_EQ(currentEpochMicros(), past + 5);
    }
    EXPECT_EQ(currentEpochMicros(), past) << "the inner clock put the outer one back";
  }
  EXPECT_GT(currentEpochMicros(), past) << "the system clock is back";

  const FakeClock clock(past);
  const std::shared_ptr<const Clock> fake = installClock(nullptr);
  EXPECT_GT(currentEpochMicros(), past);
  EXPECT_EQ(installClock(fake), nullptr);
  EXPECT_EQ(currentEpochMicros(), past);
}

// Threads keep reading while a test swaps clocks; each reading is whole, from one clock.
TEST(Clock, ReadersOnOtherThreadsSeeOneClockOrTheOther) {
  const qint64 first = 1'000'000;
  const qint64 second = 2'000'000;
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0};
  const FakeClock clock(first);
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        const qint64 micros = currentEpochMicros();
        if (micros != first && micros != second) ++odd;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    const FakeClock swapped(second);
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(odd, 0);
}

TEST(UniqueClock, TakesTheClocksTimeAndNeverGoesBack) {
  // Just ahead of every id made so far in this process, so later ids are not pushed far on.
  const qint64 ahead = std::max(uniqueMicrosecondsSinceEpoch(), currentEpochMicros()) + 1000;
  FakeClock clock(ahead);
  EXPECT_EQ(uniqueMicrosecondsSinceEpoch(), ahead);
  EXPECT_EQ(uniqueMicrosecondsSinceEpoch(), ahead + 1) << "a standing clock still gives new ids";
  EXPECT_EQ(makeTimeId("event-"), "event-" + QString::number(ahead + 2));
  clock.set(ahead - 500);
  EXPECT_EQ(uniqueMicrosecondsSinceEpoch(), ahead + 3) << "a clock set back never repeats an id";
}

}  // namespace
