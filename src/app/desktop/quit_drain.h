#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

class OrvikBootstrap;

// The one way the program quits. First the pages hand over what they hold; then every queue
// of pending work runs dry, in order and again until all of them are idle at once. The drain is
// bounded: past the bound it ends anyway and the log names what was still pending. Only the
// queues holding the user's changes outlive the bound: a slow disk must not cost a change the
// program already took and showed.
// A second start while it runs (or after it ended) does nothing. From its start on, user input
// (keys, clicks, wheel, drops) no longer reaches the program: a change taken after the quit was
// asked for could miss the last write.
class QuitDrain : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBoundMs = 5000;

  struct Queue {
    // What is queued or running now, by name; empty when the queue is idle.
    std::function<QStringList()> pending;
    // Ends once the queue is idle.
    std::function<QCoro::Task<void>()> waitForIdle;
    // The drain waits for it past the bound too.
    bool holdsChanges = false;
  };

  QuitDrain(std::function<QCoro::Task<void>()> flushPages, std::vector<Queue> queues, int boundMs = kBoundMs,
            QObject* parent = nullptr);

  // False when a drain was started before.
  bool start();
  bool isStarted() const { return started_; }
  bool isFinished() const { return finished_; }
  // True once the bound has run out, also while queues of changes are still being waited for.
  bool isPastBound() const { return pastBound_; }
  // The queues that were not idle when the bound ran out; empty after a drain that ended in time.
  const QStringList& leftPending() const { return leftPending_; }
  // What tells, once the queues are dry, which changes could not be saved (their labels).
  void setUnsavedCheck(std::function<QStringList()> check) { unsavedCheck_ = std::move(check); }
  // What could not be saved when the drain finished; the log names it, and the program then
  // ends with a non-zero status.
  const QStringList& unsavedAtEnd() const { return unsavedAtEnd_; }

  // What is pending now, over all queues.
  QStringList pending() const;

 Q_SIGNALS:
  // Once: when every queue is idle, or when the bound has run out and the queues of changes are.
  void finished(bool inTime);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<void> run();
  // Waits until every queue (or every queue of changes) is idle at once, or the drain finished.
  QCoro::Task<void> runDry(bool changesOnly);
  QCoro::Task<void> finishPastBound();
  void boundRanOut();
  bool allIdle(bool changesOnly) const;
  void finish(bool inTime);

  std::function<QCoro::Task<void>()> flushPages_;
  std::vector<Queue> queues_;
  QTimer bound_;
  bool started_ = false;
  bool finished_ = false;
  bool pastBound_ = false;
  QStringList leftPending_;
  std::function<QStringList()> unsavedCheck_;
  QStringList unsavedAtEnd_;
};

// The drain of the running program: the work a quit drops is stopped, the shown shell's pages
// flush, the writes that failed before are tried again, then the persists of the bootstrap's
// controller, the notes writes (both waited for past the bound) and every worker pool of the
// library (the root I/O queue and the diagnostics writer among them) run dry. What still could
// not be saved is unsavedAtEnd().
QuitDrain* makeAppQuitDrain(QPointer<OrvikBootstrap> bootstrap, QObject* parent, int boundMs = QuitDrain::kBoundMs);
