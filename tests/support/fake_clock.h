#pragma once

#include <QDateTime>
#include <atomic>
#include <chrono>
#include <memory>

#include "base/clock.h"

// Makes a clock that stands still the program's clock for one scope, and puts the previous
// clock back afterwards. The test moves it; a sleep on it moves it too, at once. Its
// stopwatch reads the same microseconds, so nothing the program measures depends on the
// machine's speed.
class FakeClock {
 public:
  // 2026-03-21 10:58 UTC.
  static constexpr qint64 kDefaultEpochMicros = 1774090680000000;

  explicit FakeClock(qint64 epochMicros = kDefaultEpochMicros) : hands_(std::make_shared<Hands>(epochMicros)) {
    previous_ = installClock(hands_);
  }
  // A local date and time, as QDateTime(date, time) reads it.
  explicit FakeClock(const QDateTime& at) : FakeClock(at.toMSecsSinceEpoch() * 1000) {}
  ~FakeClock() { installClock(std::move(previous_)); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void set(qint64 epochMicros) { hands_->micros = epochMicros; }
  void set(const QDateTime& at) { set(at.toMSecsSinceEpoch() * 1000); }
  void advance(std::chrono::microseconds by) { hands_->micros += by.count(); }

  qint64 epochMicros() const { return hands_->micros; }
  QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(hands_->micros / 1000, Qt::LocalTime); }

 private:
  struct Hands final : Clock {
    explicit Hands(qint64 start) : micros(start) {}
    qint64 epochMicros() const override { return micros; }
    qint64 stopwatchMicros() const override { return micros; }
    void sleepFor(std::chrono::microseconds duration) const override { micros += duration.count(); }
    mutable std::atomic<qint64> micros;
  };

  std::shared_ptr<Hands> hands_;
  std::shared_ptr<const Clock> previous_;
};
