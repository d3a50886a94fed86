#include <atomic>
#include <thread>

#include "base/clock.h"
#include "base/date_time.h"
#include "base/local_wall_time.h"
#include "base/unique_clock.h"
#include "support/env_guard.h"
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

// The local fields are read from the zone's offset kept over a minute: they stay what a local
// date-time shows across transitions, with the clock moving either way and the zone changed
// while it stands still.
TEST(Clock, LocalWallTimeMatchesLocalDateTimeAcrossTransitions) {
  const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
  };
  const char* europe = "CET-1CEST,M3.5.0,M10.5.0/3";
  const char* sydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
  // Its spring change falls 30 s into a minute.
  const char* midMinute = "XST-1XDT,M3.5.0/2:00:30,M10.5.0/3";
  struct Case {
    const char* zone;
    qint64 millis;
    const char* timestamp;
  };
  const std::vector<Case> cases = {
      {europe, utc(2026, 3, 29, 0, 59, 59, 999), "2026-03-29 01:59"},
      {europe, utc(2026, 3, 29, 1, 0, 0, 0), "2026-03-29 03:00"},
      {europe, utc(2026, 10, 25, 0, 59, 59, 999), "2026-10-25 02:59"},
      {europe, utc(2026, 10, 25, 1, 0, 0, 0), "2026-10-25 02:00"},
      {europe, utc(1969, 12, 31, 23, 0, 0, 0), "1970-01-01 00:00"},
      {sydney, utc(2026, 4, 4, 15, 59, 59, 999), "2026-04-05 02:59"},
      {sydney, utc(2026, 4, 4, 16, 0, 0, 0), "2026-04-05 02:00"},
      {midMinute, utc(2026, 3, 29, 1, 0, 29, 999), "2026-03-29 02:00"},
      {midMinute, utc(2026, 3, 29, 1, 0, 30, 0), "2026-03-29 03:00"},
      {"IST-5:30", utc(2026, 3, 21, 18, 29, 59, 999), "2026-03-21 23:59"},
      {"LMT-0:53:28", utc(2026, 3, 21, 10, 6, 31, 999), "2026-03-21 10:59"},
      {"LMT-0:53:28", utc(2026, 3, 21, 10, 6, 32, 0), "2026-03-21 11:00"},
  };
  FakeClock clock;
  for (const Case& c : cases) {
    const LocalZone zone(c.zone);
    const auto expectLikeLocalDateTime = [&](qint64 millis) {
      clock.set(millis * 1000);
      const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
      const LocalWallTime wall = currentLocalWallTime();
      EXPECT_EQ(wall.date, local.date()) << c.zone << " " << millis;
      EXPECT_EQ(wall.time, local.time()) << c.zone << " " << millis;
      EXPECT_EQ(currentLocalDate(), local.date()) << c.zone << " " << millis;
      EXPECT_EQ(currentTimestamp(), formatTaskTimestamp(local)) << c.zone << " " << millis;
    };
    // Through the minutes around the instant, forth and back.
    for (const qint64 step : {-61'000, -60'000, -30'001, -1, 0, 1, 30'000, 59'999, 60'000, 0, -60'000}) {
      expectLikeLocalDateTime(c.millis + step);
    }
    clock.set(c.millis * 1000);
    EXPECT_EQ(currentTimestamp(), c.timestamp) << c.zone;
    QString onOtherThread;
    std::thread([&onOtherThread] { onOtherThread = currentTimestamp(); }).join();
    EXPECT_EQ(onOtherThread, c.timestamp) << c.zone;
  }

  // One standing instant, read in one zone, then another, then the first again.
  clock.set(utc(2026, 3, 21, 10, 58, 3, 0) * 1000);
  for (const auto& [zone, timestamp] :
       {std::pair{"UTC0", "2026-03-21 10:58"}, std::pair{"IST-5:30", "2026-03-21 16:28"},
        std::pair{"UTC0", "2026-03-21 10:58"}}) {
    const LocalZone in(zone);
    EXPECT_EQ(currentTimestamp(), timestamp) << zone;
  }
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
  qint64 expected = ahead + 4;
  for (const QString& prefix : {QString(), QStringLiteral("resource-port-"), QStringLiteral("端口-")}) {
    EXPECT_EQ(makeTimeId(prefix), prefix + QString::number(expected++));
  }
}

}  // namespace
