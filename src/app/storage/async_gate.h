#pragma once

#include <coroutine>
#include <vector>

// A one-shot latch that coroutines can wait for. Waiters resume from the event loop, never
// inside open(), so a long chain of waits never nests one job's frame inside another's.
// Lives on one thread, the one whose event loop runs the waiters.
class AsyncGate {
 public:
  void open();
  bool isOpen() const { return open_; }

  auto operator co_await() {
    struct Awaiter {
      AsyncGate& gate;
      bool await_ready() const noexcept { return gate.open_; }
      void await_suspend(std::coroutine_handle<> waiter) { gate.waiters_.push_back(waiter); }
      void await_resume() const noexcept {}
    };
    return Awaiter{*this};
  }

 private:
  bool open_ = false;
  std::vector<std::coroutine_handle<>> waiters_;
};
