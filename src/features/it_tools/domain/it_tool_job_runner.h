#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/diagnostics/detached_task.h"
#include "app/storage/io_queues.h"
#include "features/it_tools/domain/it_tool_stop_token.h"
#include "features/it_tools/domain/it_tool_tab_model.h"

// How a tool's job ended: its value, or the text form of what it threw.
template <typename R>
struct ItToolJobOutcome {
  std::optional<R> value;
  QString error;
};

// Runs the tools' work off the UI thread, on one pool the quit drain waits for, or, for work that
// waits on the network, as a task awaited on the UI thread. One job per key (a tab id, or a tool
// id where a tool runs one job at a time); a job checks its stop, which is set when the runner
// goes away (an awaiting task hears it at once). A result reaches its deliverer on the UI thread
// only while the runner lives and the tab it started in is still open; a closed tab drops it.
class ItToolJobRunner : public QObject {
  Q_OBJECT
 public:
  explicit ItToolJobRunner(const ItToolTabModel& tabs, QObject* parent = nullptr);
  ~ItToolJobRunner() override;

  static QThreadPool* pool();

  bool isBusy(const QString& key) const { return busy_.contains(key); }
  bool anyBusy() const { return !busy_.isEmpty(); }

  // False (and nothing runs) while a job of key runs. on: a pool of the job's own (null: pool()).
  template <typename R>
  bool start(const QString& key, const QString& tabId, std::function<R(const std::atomic<bool>& stop)> work,
             std::function<void(ItToolJobOutcome<R>)> deliver, QThreadPool* on = nullptr) {
    if (!claim(key)) return false;
    auto running = runOn(on ? on : pool(), [stop = stop_->flag(), work = std::move(work)] { return work(*stop); });
    startDetached(run<R>(QPointer<ItToolJobRunner>(this), key, tabId, std::move(running), std::move(deliver)));
    return true;
  }

  // The same for work that awaits (sockets, replies, lookups) on the calling thread.
  template <typename R>
  bool startTask(const QString& key, const QString& tabId, std::function<QCoro::Task<R>(ItToolStopToken stop)> work,
                 std::function<void(ItToolJobOutcome<R>)> deliver) {
    if (!claim(key)) return false;
    auto running = work(stop_->token());
    startDetached(run<R>(QPointer<ItToolJobRunner>(this), key, tabId, std::move(running), std::move(deliver)));
    return true;
  }

 Q_SIGNALS:
  void busyChanged(const QString& key, bool busy);

 private:
  template <typename R>
  static QCoro::Task<void> run(QPointer<ItToolJobRunner> self, QString key, QString tabId, QCoro::Task<R> running,
                               std::function<void(ItToolJobOutcome<R>)> deliver) {
    ItToolJobOutcome<R> outcome;
    try {
      outcome.value.emplace(co_await std::move(running));
    } catch (const std::exception& error) {
      outcome.error = QString::fromUtf8(error.what());
    } catch (...) {
      outcome.error = QStringLiteral("unknown error");
    }
    if (!self) co_return;
    self->finish(key);
    if (self->tabs_.hasTab(tabId)) deliver(std::move(outcome));
  }
  bool claim(const QString& key);
  void finish(const QString& key);

  const ItToolTabModel& tabs_;
  ItToolStopSource* stop_ = new ItToolStopSource(this);
  QSet<QString> busy_;
};
