#pragma once

#include <QDate>
#include <QDateTime>
#include <QtGlobal>
#include <chrono>
#include <memory>

// The program's one clock. Every reading of the current time (dates, timestamps, ids, the
// stopwatch of the diagnostics) goes through it, so a test that installs another clock moves
// them all together. Local values are in the process's local time zone (Qt::LocalTime), as
// Qt's own current-time functions give them.
class Clock {
 public:
  virtual ~Clock() = default;
  // The current instant in microseconds since the Unix epoch.
  virtual qint64 epochMicros() const = 0;
  // Microseconds from an arbitrary start on a reading that never goes back: for durations.
  virtual qint64 stopwatchMicros() const = 0;
  // Lets the given time pass on this clock (the system clock blocks the calling thread).
  virtual void sleepFor(std::chrono::microseconds duration) const = 0;
};

// Makes clock the program's clock (null: the system clock) and returns the one it replaces,
// so a test can put it back. Safe while other threads read the clock.
std::shared_ptr<const Clock> installClock(std::shared_ptr<const Clock> clock);

// Readings of the program's clock.
qint64 currentEpochMicros();
qint64 currentEpochMillis();
qint64 currentStopwatchMicros();
QDateTime currentLocalDateTime();
QDateTime currentUtcDateTime();
QDate currentLocalDate();
void sleepOnClock(std::chrono::microseconds duration);
