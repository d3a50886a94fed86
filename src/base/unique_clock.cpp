#include "base/unique_clock.h"

#include <atomic>

#include "base/clock.h"

qint64 uniqueMicrosecondsSinceEpoch() {
  static std::atomic<qint64> last{0};
  const qint64 now = currentEpochMicros();
  qint64 previous = last.load();
  qint64 next = 0;
  do {
    next = now > previous ? now : previous + 1;
  } while (!last.compare_exchange_weak(previous, next));
  return next;
}

QString makeTimeId(const QString& prefix) {
  return prefix + QString::number(uniqueMicrosecondsSinceEpoch());
}
