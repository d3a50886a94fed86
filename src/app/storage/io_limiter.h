#pragma once

#include <coroutine>
#include <deque>
#include <functional>

#include <qcoro/qcorotask.h>

// Bounds how many asynchronous file tasks of one job run at once; later tasks wait first in,
// first out. Used from one thread (the UI thread's event loop).
class IoLimiter {
 public:
  explicit IoLimiter(int limit = 32) : limit_(limit) {}
  IoLimiter(const IoLimiter&) = delete;
  IoLimiter& operator=(const IoLimiter&) = delete;

  template <typename T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> task) {
    if (running_ >= limit_) {
      co_await Waiter{this};
    }
    ++running_;
    Release release{this};
    auto inner = task();  // named: GCC 12 mishandles temporaries in co_await
    co_return co_await std::move(inner);
  }

  int running() const { return running_; }
  int waiting() const { return static_cast<int>(waiting_.size()); }

 private:
  struct Waiter {
    IoLimiter* limiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { limiter->waiting_.push_back(handle); }
    void await_resume() const noexcept {}
  };
  struct Release {
    IoLimiter* limiter;
    ~Release() { limiter->release(); }
  };
  void release();

  int limit_;
  int running_ = 0;
  std::deque<std::coroutine_handle<>> waiting_;
};
