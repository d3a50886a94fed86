#include "base/clock.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/local_wall_time.h"

namespace {

template <typename StdClock>
qint64 microsOf() {
  return std::chrono::duration_cast<std::chrono::microseconds>(StdClock::now().time_since_epoch()).count();
}

class SystemClock final : public Clock {
 public:
  qint64 epochMicros() const override { return microsOf<std::chrono::system_clock>(); }
  qint64 stopwatchMicros() const override { return microsOf<std::chrono::steady_clock>(); }
  void sleepFor(std::chrono::microseconds duration) const override { std::this_thread::sleep_for(duration); }
};

// A function-local static, so a reading during another file's static initialisation is safe.
const Clock& systemClock() {
  static const SystemClock clock;
  return clock;
}

// Without an installed clock a reading costs one atomic load: the program's own case.
std::atomic<bool> replaced{false};
std::mutex installedMutex;
std::shared_ptr<const Clock> installed;

template <typename Read>
auto readClock(Read read) {
  if (!replaced.load(std::memory_order_acquire)) {
    return read(systemClock());
  }
  std::shared_ptr<const Clock> clock;
  {
    std::lock_guard lock(installedMutex);
    clock = installed;
  }
  return read(clock ? *clock : systemClock());
}

}  // namespace

std::shared_ptr<const Clock> installClock(std::shared_ptr<const Clock> clock) {
  std::lock_guard lock(installedMutex);
  std::swap(installed, clock);
  replaced.store(installed != nullptr, std::memory_order_release);
  return clock;
}

qint64 currentEpochMicros() {
  return readClock([](const Clock& clock) { return clock.epochMicros(); });
}

qint64 currentEpochMillis() {
  const qint64 micros = currentEpochMicros();
  // Rounded down for instants before the epoch too.
  return micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
}

qint64 currentStopwatchMicros() {
  return readClock([](const Clock& clock) { return clock.stopwatchMicros(); });
}

QDateTime currentLocalDateTime() { return QDateTime::fromMSecsSinceEpoch(currentEpochMillis(), Qt::LocalTime); }

QDateTime currentUtcDateTime() { return QDateTime::fromMSecsSinceEpoch(currentEpochMillis(), Qt::UTC); }

namespace {

constexpr qint64 kMinuteMillis = 60'000;

// The local zone's offset over one UTC minute, for the zone the TZ variable named then. Only the
// first reading of each minute asks the C library.
struct LocalOffsetOfMinute {
  bool valid = false;
  std::optional<std::string> tz;
  qint64 minuteMillis = 0;
  int offsetSeconds = 0;
};

bool sameZoneSetting(const std::optional<std::string>& cached, const char* tz) {
  return tz == nullptr ? !cached.has_value() : cached.has_value() && *cached == tz;
}

// A minute with a transition inside (a zone whose rule has seconds) has no one offset.
std::optional<int> offsetOverMinute(qint64 minuteMillis) {
  const QDateTime first = QDateTime::fromMSecsSinceEpoch(minuteMillis, Qt::LocalTime);
  const QDateTime last = QDateTime::fromMSecsSinceEpoch(minuteMillis + kMinuteMillis - 1, Qt::LocalTime);
  if (!first.isValid() || !last.isValid() || first.offsetFromUtc() != last.offsetFromUtc()) {
    return std::nullopt;
  }
  return first.offsetFromUtc();
}

}  // namespace

LocalWallTime currentLocalWallTime() {
  thread_local LocalOffsetOfMinute cached;
  const qint64 millis = currentEpochMillis();
  const qint64 minuteMillis = millis - (millis % kMinuteMillis + kMinuteMillis) % kMinuteMillis;
  // Read as the C library reads it: a test moves the zone with TZ while its clock stands still.
  const char* tz = std::getenv("TZ");
  if (!cached.valid || cached.minuteMillis != minuteMillis || !sameZoneSetting(cached.tz, tz)) {
    const std::optional<int> offset = offsetOverMinute(minuteMillis);
    cached.valid = offset.has_value();
    if (!offset) {
      const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
      return {local.date(), local.time()};
    }
    cached.tz = tz == nullptr ? std::nullopt : std::optional<std::string>(tz);
    cached.minuteMillis = minuteMillis;
    cached.offsetSeconds = *offset;
  }
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(millis + qint64(cached.offsetSeconds) * 1000, Qt::UTC);
  return {wall.date(), wall.time()};
}

QDate currentLocalDate() { return currentLocalWallTime().date; }

void sleepOnClock(std::chrono::microseconds duration) {
  readClock([duration](const Clock& clock) {
    clock.sleepFor(duration);
    return 0;
  });
}
