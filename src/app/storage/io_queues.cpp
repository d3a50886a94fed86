#include "app/storage/io_queues.h"

namespace {
QThreadPool* makePool(int threads, const char* name) {
  auto* pool = new QThreadPool();
  pool->setObjectName(QString::fromLatin1(name));
  pool->setMaxThreadCount(threads);
  // Idle threads go away; a single-thread queue still runs strictly in order.
  pool->setExpiryTimeout(30000);
  return pool;
}
}  // namespace

QThreadPool* rootIoQueue() {
  static QThreadPool* pool = makePool(1, "verdalis-root-io");
  return pool;
}

QThreadPool* fileIoPool() {
  static QThreadPool* pool = makePool(4, "verdalis-file-io");
  return pool;
}
