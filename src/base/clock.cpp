#include "base/clock.h"

#include <atomic>
#include <mutex>
#include <thread>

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

QDate currentLocalDate() { return currentLocalDateTime().date(); }

void sleepOnClock(std::chrono::microseconds duration) {
  readClock([duration](const Clock& clock) {
    clock.sleepFor(duration);
    return 0;
  });
}
