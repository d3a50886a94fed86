#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

class ItToolStopToken;

// Where jobs' stop comes from: set once, when its owner (the job runner) goes away. Work on a
// pool thread reads the flag; a job awaiting on the UI thread hears the signal at once.
class ItToolStopSource : public QObject {
  Q_OBJECT
 public:
  explicit ItToolStopSource(QObject* parent = nullptr) : QObject(parent) {}

  void requestStop() {
    if (!flag_->exchange(true)) Q_EMIT stopRequested();
  }
  const std::shared_ptr<std::atomic<bool>>& flag() const { return flag_; }
  ItToolStopToken token();

 Q_SIGNALS:
  void stopRequested();

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

// A job's view of its stop; it outlives the source (a gone source has stopped). A default token
// never stops.
class ItToolStopToken {
 public:
  ItToolStopToken() = default;
  ItToolStopToken(std::shared_ptr<const std::atomic<bool>> flag, ItToolStopSource* source)
      : flag_(std::move(flag)), source_(source) {}

  bool stopRequested() const { return flag_ && flag_->load(); }
  // The object whose stopRequested() signal tells the stop; null once it is gone or never was.
  ItToolStopSource* source() const { return source_.data(); }

 private:
  std::shared_ptr<const std::atomic<bool>> flag_;
  QPointer<ItToolStopSource> source_;
};

inline ItToolStopToken ItToolStopSource::token() { return ItToolStopToken(flag_, this); }
