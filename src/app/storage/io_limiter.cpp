#include "app/storage/io_limiter.h"

#include <QCoreApplication>
#include <QTimer>

void IoLimiter::release() {
  --running_;
  if (waiting_.empty()) {
    return;
  }
  const std::coroutine_handle<> next = waiting_.front();
  waiting_.pop_front();
  // Resumed from the event loop rather than from inside the finishing task's frame.
  QTimer::singleShot(0, QCoreApplication::instance(), [next] { next.resume(); });
}
