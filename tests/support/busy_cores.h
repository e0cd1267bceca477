#pragma once
// Load on the machine: threads that spin while this lives, two by default,
// one per core of the two-core machines the figures and tests are judged on.
#include <atomic>
#include <thread>
#include <vector>

class BusyCores {
 public:
  explicit BusyCores(int threads = 2) {
    for (int i = 0; i < threads; ++i)
      threads_.emplace_back([this] {
        volatile unsigned long spins = 0;
        while (busy_.load(std::memory_order_relaxed)) spins = spins + 1;
      });
  }
  ~BusyCores() {
    busy_ = false;
    for (auto& t : threads_) t.join();
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::atomic<bool> busy_{true};
  std::vector<std::thread> threads_;
};
