#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <stdexcept>

// A failure of a network tool, already in its text form (a short kind prefix and the message),
// as the tool's error box shows it.
class ItToolNetworkError : public std::runtime_error {
 public:
  explicit ItToolNetworkError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromUtf8(what()); }
};

// Arms a one-shot timer of one phase of a network run ("connect", "response", "body",
// "udp-wait", "resolve") on the calling thread; fire runs there unless context is gone first.
// Tests fire a phase at once or never, so no test waits for a real limit.
using ItToolArmTimer = std::function<void(QObject* context, const char* phase, int ms, std::function<void()> fire)>;
ItToolArmTimer realItToolTimer();

// Resolves a host to its addresses in the resolver's order (a literal to itself); throws
// ItToolNetworkError when the name does not resolve. May block.
using ItToolResolver = std::function<QList<QHostAddress>(const QString& host)>;
// getaddrinfo for every family, one entry per address as the system gives them.
QList<QHostAddress> resolveWithSystem(const QString& host);

// The lookups' own workers, so a hung resolver blocks neither the UI nor the other jobs.
QThreadPool* itToolLookupPool();

// Resolves on the lookup pool and waits in a local event loop of the calling (worker) thread,
// at most until the "resolve" timer fires or stop is set.
QList<QHostAddress> resolveOnLookupPool(const ItToolResolver& resolver, const QString& host, const ItToolArmTimer& arm,
                                        int limitMs, const std::atomic<bool>& stop, const QString& timeoutText);

// Milliseconds on the program's clock (a test's fake clock stands still).
qint64 itToolStopwatchMillis();

// "IPV4" / "IPV6" / "ANY" / "UNIX" of an address.
QString itToolAddressFamilyName(const QHostAddress& address);
// The address texts, duplicates removed, in order, joined by ", ".
QString itToolAddressListText(const QList<QHostAddress>& addresses);
