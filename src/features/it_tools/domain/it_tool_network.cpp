#include "features/it_tools/domain/it_tool_network.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>

#include "app/storage/io_queues.h"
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
  static QThreadPool* const lookups = makeWorkerPool(QStringLiteral("it-tools-lookup"), 2);
  return lookups;
}

namespace {

struct ItToolLookupAnswer {
  QList<QHostAddress> addresses;
  QString error;
};

}  // namespace

QList<QHostAddress> resolveOnLookupPool(const ItToolResolver& resolver, const QString& host, const ItToolArmTimer& arm,
                                        int limitMs, const std::atomic<bool>& stop, const QString& timeoutText) {
  QFuture<ItToolLookupAnswer> lookup = QtConcurrent::run(itToolLookupPool(), [resolver, host] {
    ItToolLookupAnswer answer;
    try {
      answer.addresses = resolver(host);
    } catch (const std::exception& error) {
      answer.error = QString::fromUtf8(error.what());
    }
    return answer;
  });
  QEventLoop loop;
  QFutureWatcher<ItToolLookupAnswer> watcher;
  QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(lookup);
  bool timedOut = false;
  arm(&loop, "resolve", limitMs, [&] {
    timedOut = true;
    loop.quit();
  });
  QTimer stopPoll;
  QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
    if (stop.load()) loop.quit();
  });
  stopPoll.start(100);
  if (!lookup.isFinished()) loop.exec();
  if (!lookup.isFinished()) {
    // The lookup is left to end on its own pool; its answer is dropped.
    throw ItToolNetworkError(timedOut ? timeoutText : QStringLiteral("Exception: 已取消。"));
  }
  ItToolLookupAnswer answer = lookup.result();
  if (!answer.error.isEmpty()) throw ItToolNetworkError(answer.error);
  return answer.addresses;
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
    if (!texts.contains(text)) texts.append(text);
  }
  return texts.join(QStringLiteral(", "));
}
