#pragma once
// When the sweep that plays had its frame 0 at the sink, on the steady clock,
// and its rate: the audio thread publishes it from the stream's timing, any
// thread reads how far the sweep has got. A sequence count keeps the two
// figures together without a lock; the one writer never waits, a reader
// tries again in the rare case that it read during a write.
#include <atomic>
#include <chrono>
#include <cstdint>

class SweepClock {
 public:
  // Audio thread: frame 0 plays (or played) at `zero`; a rate of 0 means no sweep plays.
  void Publish(std::chrono::steady_clock::time_point zero, std::int32_t rate) {
    const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    zeroNs_.store(NsOf(zero), std::memory_order_relaxed);
    rate_.store(rate, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
  }
  void Clear() {
    if (rate_.load(std::memory_order_relaxed) != 0) Publish({}, 0);
  }

  // Any thread: the frames of the sweep the sink has played by `now`; -1
  // while none plays or its frame 0 has not reached the sink.
  std::int64_t FramesPlayed(std::chrono::steady_clock::time_point now) const {
    std::int64_t zeroNs = 0;
    std::int32_t rate = 0;
    for (;;) {
      const std::uint32_t before = sequence_.load(std::memory_order_acquire);
      zeroNs = zeroNs_.load(std::memory_order_relaxed);
      rate = rate_.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (before % 2 == 0 && sequence_.load(std::memory_order_relaxed) == before) break;
    }
    const std::int64_t sinceNs = NsOf(now) - zeroNs;
    if (rate == 0 || sinceNs < 0) return -1;
    // Whole seconds first, so that hours of sweep cannot overflow.
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    return sinceNs / kNsPerSecond * rate + sinceNs % kNsPerSecond * rate / kNsPerSecond;
  }

 private:
  static std::int64_t NsOf(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  }

  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<std::int64_t> zeroNs_{0};
  std::atomic<std::int32_t> rate_{0};
};
