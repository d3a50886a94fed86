#include "base/unique_clock.h"

#include <algorithm>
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
  // Every record a user creates gets one: built in place, one allocation. The value is never
  // below 1, so it has no sign.
  quint64 value = quint64(uniqueMicrosecondsSinceEpoch());
  char16_t reversed[20];
  qsizetype digits = 0;
  do {
    reversed[digits++] = char16_t(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  QString id(prefix.size() + digits, Qt::Uninitialized);
  QChar* out = std::copy(prefix.cbegin(), prefix.cend(), id.data());
  while (digits > 0) *out++ = reversed[--digits];
  return id;
}
