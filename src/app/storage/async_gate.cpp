#include "app/storage/async_gate.h"

#include <QCoreApplication>
#include <QMetaObject>

void AsyncGate::open() {
  open_ = true;
  std::vector<std::coroutine_handle<>> waiters;
  waiters.swap(waiters_);
  for (std::coroutine_handle<> waiter : waiters) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }
}
