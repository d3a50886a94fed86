/*
 * Resolves host names for network jobs without blocking the thread that awaits them, and supplies
 * the timer, clock and address texts those jobs use. A lookup runs on its own small pool while the
 * awaiting coroutine sleeps on an ItToolWake, which the finished lookup, the timer or a stop can
 * rouse. Worker and waiter share one atomic state, and whichever changes it from running first
 * decides whether the result is used or abandoned. An abandoned lookup's thread is lent out of the
 * pool's count and taken back when it ends.
 */
#include "features/it_tools/domain/it_tool_network.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>

#include "app/storage/io_queues.h"
#include "app/storage/unwaited_pools.h"
#include "base/clock.h"

ItToolArmTimer realItToolTimer() {
  return [](QObject* context, const char*, int ms, std::function<void()> fire) {
    QTimer::singleShot(ms, context, std::move(fire));
  };
}

QList<QHostAddress> resolveWithSystem(const QString& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
  addrinfo* found = nullptr;
  const QByteArray name = host.toUtf8();
  const int status = getaddrinfo(name.constData(), nullptr, &hints, &found);
  if (status != 0) {
    throw ItToolNetworkError(QStringLiteral("SocketException: Failed host lookup: '%1' (%2)")
                                 .arg(host, QString::fromLocal8Bit(gai_strerror(status))));
  }
  QList<QHostAddress> addresses;
  for (addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (entry->ai_addr) addresses.append(QHostAddress(entry->ai_addr));
  }
  freeaddrinfo(found);
  return addresses;
}

QThreadPool* itToolLookupPool() {
  // A lookup writes nothing, and one held by a silent resolver must not hold a quit.
  static QThreadPool* const lookups = makeUnwaitedWorkerPool(QStringLiteral("it-tools-lookup"), 2);
  return lookups;
}

ItToolWake::ItToolWake(const ItToolStopToken& stop) : stop_(stop) {
  if (ItToolStopSource* source = stop.source()) connect(source, &ItToolStopSource::stopRequested, this, &ItToolWake::wake);
  // A stop requested before the connection above sends no further signal, so it is recorded as a
  // pending wake and the first await returns at once.
  if (stop.stopRequested()) pending_ = true;
}

void ItToolWake::wake() {
  // Set even when nobody waits yet, so the next await does not sleep through it. If a timer and a
  // finished lookup both call this before the event loop runs, resumeQueued_ merges them into one
  // resume.
  pending_ = true;
  if (!waiting_ || resumeQueued_) return;
  resumeQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Both fields are reset before resuming: the step may await again, or may run to its end
        // and destroy this object, so nothing here touches a member afterwards.
        resumeQueued_ = false;
        if (std::coroutine_handle<> waiting = std::exchange(waiting_, {})) waiting.resume();
      },
      Qt::QueuedConnection);
}

namespace {

// One lookup, shared by its job and the pool thread running it.
struct ItToolLookup {
  enum State { running, done, abandoned };
  std::atomic<int> state{running};
  QList<QHostAddress> addresses;
  QString error;
};

}  // namespace

QCoro::Task<QList<QHostAddress>> resolveItToolHost(ItToolResolver resolver, QString host, ItToolArmTimer arm,
                                                   int limitMs, ItToolStopToken stop, QString timeoutText) {
  QHostAddress literal;
  if (literal.setAddress(host)) co_return QList<QHostAddress>{literal};

  QThreadPool* pool = itToolLookupPool();
  auto lookup = std::make_shared<ItToolLookup>();
  QFuture<void> running = QtConcurrent::run(pool, [resolver, host, lookup, pool] {
    // Abandoned while still queued: the waiter already released a thread for this job, so the
    // place is reserved again and the resolver is not called.
    if (lookup->state.load() == ItToolLookup::abandoned) {
      pool->reserveThread();
      return;
    }
    try {
      lookup->addresses = resolver(host);
    } catch (const std::exception& error) {
      lookup->error = QString::fromUtf8(error.what());
    }
    int expected = ItToolLookup::running;
    // Left behind: the place lent to the pool meanwhile is taken back now that this thread is free.
    if (!lookup->state.compare_exchange_strong(expected, ItToolLookup::done)) pool->reserveThread();
  });
  ItToolWake wake(stop);
  QFutureWatcher<void> watcher;
  // Connected before setFuture, so a lookup that finishes at once is still noticed.
  QObject::connect(&watcher, &QFutureWatcherBase::finished, &wake, &ItToolWake::wake);
  watcher.setFuture(running);
  bool timedOut = false;
  if (limitMs >= 0 && arm) {
    // The callback refers to locals of this coroutine. Passing wake as the context ties the timer
    // to an object that goes away with them.
    arm(&wake, "resolve", limitMs, [&timedOut, &wake] {
      timedOut = true;
      wake.wake();
    });
  }
  while (!running.isFinished() && !timedOut && !wake.stopRequested()) co_await wake.next();
  int expected = ItToolLookup::running;
  // Losing this exchange means the worker finished first, so its answer is used even if the timer
  // has fired too. Winning it means the worker may still be writing addresses, so they must not be
  // read.
  if (lookup->state.compare_exchange_strong(expected, ItToolLookup::abandoned)) {
    // The resolver may never answer: its thread no longer counts against the pool.
    pool->releaseThread();
    throw ItToolNetworkError(timedOut ? timeoutText : QString::fromUtf8(kItToolCancelledText));
  }
  if (!lookup->error.isEmpty()) throw ItToolNetworkError(lookup->error);
  co_return QList<QHostAddress>(lookup->addresses);
}

qint64 itToolStopwatchMillis() { return currentStopwatchMicros() / 1000; }

QString itToolAddressFamilyName(const QHostAddress& address) {
  switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
      return QStringLiteral("IPV4");
    case QAbstractSocket::IPv6Protocol:
      return QStringLiteral("IPV6");
    case QAbstractSocket::AnyIPProtocol:
      return QStringLiteral("ANY");
    default:
      return QStringLiteral("UNIX");
  }
}

QString itToolAddressListText(const QList<QHostAddress>& addresses) {
  QStringList texts;
  for (const QHostAddress& address : addresses) {
    const QString text = address.toString();
    // The first occurrence keeps its place: addresses a, b, a give "a, b".
    if (!texts.contains(text)) texts.append(text);
  }
  return texts.join(QStringLiteral(", "));
}
