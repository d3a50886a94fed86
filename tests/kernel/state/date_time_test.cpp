/*
 * Pins the text forms of dates and times and the ISO 8601 parser that reads them back, then checks
 * that a clock giving microsecond values hands out no duplicate under four threads. The formatting
 * cases use fixed QDateTime values, while those for the current time install a FakeClock first, so
 * that the expected strings are exact. The thread test collects its values in parallel and looks
 * at them after all threads are joined.
 */
#include <QTimeZone>
#include <thread>

#include "base/date_time.h"
#include "base/unique_clock.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

TEST(DateHelpers, DisplayForms) {
  struct Case {
    QDateTime value;
    QString date;
    QString timestamp;
  };
  const std::vector<Case> cases = {
      {QDateTime(QDate(2026, 3, 5), QTime(9, 7, 59), Qt::LocalTime), "2026-03-05", "2026-03-05 09:07"},
      {QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::LocalTime), "2026-03-05", "2026-03-05 00:00"},
      {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime), "2026-12-31", "2026-12-31 23:59"},
      {QDateTime(QDate(987, 1, 2), QTime(8, 0), Qt::LocalTime), "987-01-02", "987-01-02 08:00"},
      // UTC values keep their UTC fields whatever the local zone.
      {QDateTime(QDate(2026, 3, 21), QTime(23, 30), Qt::UTC), "2026-03-21", "2026-03-21 23:30"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatTaskDate(c.value), c.date);
    EXPECT_EQ(formatTaskTimestamp(c.value), c.timestamp);
  }
  EXPECT_EQ(detail::twoDigits(7), "07");
  // Two digits is a minimum width and not a cut: 7 is padded to 07, while 123 comes out whole.
  EXPECT_EQ(detail::twoDigits(123), "123");
}

TEST(DateHelpers, CurrentValuesUseLocalClock) {
  FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(10, 58, 3, 12)));
  EXPECT_EQ(todayTaskDate(), "2026-03-21");
  EXPECT_EQ(currentTimestamp(), "2026-03-21 10:58");
  EXPECT_EQ(currentIso8601Local(), "2026-03-21T10:58:03.012");
  clock.set(QDateTime(QDate(2026, 3, 21), QTime(23, 5, 0, 7), Qt::UTC));
  EXPECT_EQ(currentIso8601Utc(), "2026-03-21T23:05:00.007Z");
}

TEST(Iso8601, FormatsAndParsesBack) {
  const QDateTime local(QDate(2026, 3, 21), QTime(10, 58, 3, 12), Qt::LocalTime);
  const QDateTime utc(QDate(2026, 3, 21), QTime(10, 58, 3, 12), Qt::UTC);
  EXPECT_EQ(formatIso8601(local), "2026-03-21T10:58:03.012");
  EXPECT_EQ(formatIso8601(utc), "2026-03-21T10:58:03.012Z");
  EXPECT_EQ(parseIso8601(formatIso8601(local)), local);
  EXPECT_EQ(parseIso8601(formatIso8601(utc)), utc);
  EXPECT_EQ(parseIso8601("2026-03-21T10:58:03.123456"), QDateTime(QDate(2026, 3, 21), QTime(10, 58, 3, 123), Qt::LocalTime));
  EXPECT_EQ(parseIso8601("2026-03-21 10:58"), QDateTime(QDate(2026, 3, 21), QTime(10, 58), Qt::LocalTime));
  EXPECT_EQ(parseIso8601("2026-03-21"), QDateTime(QDate(2026, 3, 21), QTime(0, 0), Qt::LocalTime));
  // QDateTime equality compares instants, so 12:00 at +02:00 matches 10:00 UTC.
  EXPECT_EQ(parseIso8601("2026-03-21T12:00:00+02:00"), QDateTime(QDate(2026, 3, 21), QTime(10, 0), Qt::UTC));
  // Fields out of range are refused and not rolled over: month 13, 30 February and hour 25 each
  // give an empty optional.
  for (const char* bad : {"", "tomorrow", "2026-13-01", "2026-02-30T00:00", "2026-03-21T25:00"}) {
    EXPECT_FALSE(parseIso8601(bad).has_value()) << bad;
  }
}

TEST(UniqueClock, NeverRepeatsAcrossThreads) {
  // Sized up front so that thread t writes just its own slots, t * 1000 to t * 1000 + 999. No lock
  // is needed, and the vector does not reallocate under the threads.
  std::vector<qint64> values(4000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&values, t] {
      for (int i = 0; i < 1000; ++i) values[t * 1000 + i] = uniqueMicrosecondsSinceEpoch();
    });
  }
  for (auto& thread : threads) thread.join();
  // Sorting puts equal values side by side, so one adjacent_find pass catches repeats between
  // threads as well as within one.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
  EXPECT_TRUE(makeTimeId("task-").startsWith("task-"));
}

}  // namespace
