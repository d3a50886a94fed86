#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <coroutine>
#include <functional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "features/it_tools/domain/it_tool_stop_token.h"

// A failure of a network tool, already in its text form (a short kind prefix and the message),
// as the tool's error box shows it.
class ItToolNetworkError : public std::runtime_error {
 public:
  explicit ItToolNetworkError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromUtf8(what()); }
};

inline constexpr const char* kItToolCancelledText = "Exception: 已取消。";

// Arms a one-shot timer of one phase of a network run ("connect", "response", "body",
// "udp-wait", "resolve") on the calling thread; fire runs there unless context is gone first.
// Tests fire a phase at once or never, so no test waits for a real limit.
using ItToolArmTimer = std::function<void(QObject* context, const char* phase, int ms, std::function<void()> fire)>;
ItToolArmTimer realItToolTimer();

// Resolves a host to its addresses in the resolver's order; throws ItToolNetworkError when the
// name does not resolve. May block (it runs on the lookup pool).
using ItToolResolver = std::function<QList<QHostAddress>(const QString& host)>;
// getaddrinfo for every family, one entry per address as the system gives them.
QList<QHostAddress> resolveWithSystem(const QString& host);

// The lookups' own workers, so a hung resolver blocks neither the UI nor the other jobs: a lookup
// its job stopped waiting for gives its place back to the pool until it ends.
QThreadPool* itToolLookupPool();

// Wakes a network step awaiting on its thread when one of its sources (a socket's or a reply's
// signal, a phase timer, the job's stop) calls wake(). The step resumes from the event loop,
// never inside the source's own signal.
class ItToolWake : public QObject {
  Q_OBJECT
 public:
  explicit ItToolWake(const ItToolStopToken& stop);

  void wake();
  bool stopRequested() const { return stop_.stopRequested(); }

  struct Awaiter {
    ItToolWake* owner;
    bool await_ready() const noexcept { return owner->pending_; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { owner->waiting_ = waiting; }
    void await_resume() const noexcept { owner->pending_ = false; }
  };
  // Resumes after the next wake() (at once when one came since the last resume).
  Awaiter next() { return Awaiter{this}; }

 private:
  ItToolStopToken stop_;
  bool pending_ = false;
  bool resumeQueued_ = false;
  std::coroutine_handle<> waiting_;
};

// A host's addresses for a job. An address literal is its own answer and never reaches the
// resolver; a name is resolved on the lookup pool, waited for until the "resolve" timer fires
// (none armed when limitMs is negative) or the job stops, which throw timeoutText or "已取消".
QCoro::Task<QList<QHostAddress>> resolveItToolHost(ItToolResolver resolver, QString host, ItToolArmTimer arm,
                                                   int limitMs, ItToolStopToken stop, QString timeoutText);

// Milliseconds on the program's clock (a test's fake clock stands still).
qint64 itToolStopwatchMillis();

// "IPV4" / "IPV6" / "ANY" / "UNIX" of an address.
QString itToolAddressFamilyName(const QHostAddress& address);
// The address texts, duplicates removed, in order, joined by ", ".
QString itToolAddressListText(const QList<QHostAddress>& addresses);
