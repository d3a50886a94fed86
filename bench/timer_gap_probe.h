#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <ctime>

// Counts the ticks of a 10 ms timer and keeps the longest time between two of them; its ticks
// also wake a benchmark's waits for events. The same gap is kept in the UI thread's own CPU time too: on a
// loaded machine the wall-clock gap also holds the time the scheduler gave other threads,
// the CPU gap only the work the UI thread itself did between two ticks.
class TimerGapProbe {
 public:
  TimerGapProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!measuring_) {
        return;
      }
      if (clock_.isValid()) {
        longestNs_ = std::max(longestNs_, clock_.nsecsElapsed());
        longestCpuNs_ = std::max(longestCpuNs_, threadCpuNs() - cpuMarkNs_);
      }
      clock_.start();
      cpuMarkNs_ = threadCpuNs();
    });
    timer_.start(10);
  }
  // Only the measured stretches count: from their start to their end.
  void start() {
    measuring_ = true;
    clock_.start();
    cpuMarkNs_ = threadCpuNs();
  }
  void stop() {
    if (measuring_ && clock_.isValid()) {
      longestNs_ = std::max(longestNs_, clock_.nsecsElapsed());
      longestCpuNs_ = std::max(longestCpuNs_, threadCpuNs() - cpuMarkNs_);
    }
    measuring_ = false;
    clock_.invalidate();
  }
  void report(benchmark::State& state) const {
    state.counters["maxTimerGapMs"] = double(longestNs_) / 1e6;
    state.counters["maxTimerGapUiCpuMs"] = double(longestCpuNs_) / 1e6;
  }

 private:
  static qint64 threadCpuNs() {
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longestNs_ = 0;
  qint64 longestCpuNs_ = 0;
  qint64 cpuMarkNs_ = 0;
  bool measuring_ = false;
};
