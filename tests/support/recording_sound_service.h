#pragma once
// A sound service that only records what the engine asks of it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/sound_service.h"

class RecordingSoundService : public SoundService {
 public:
  struct Call {
    const void* sound;
    std::uint32_t flags;
    std::vector<unsigned char> image;  // the image's bytes as they were at the call
  };

  std::int32_t PlaySound(const void* sound, std::uint32_t flags) noexcept override {
    Call call{sound, flags, {}};
    if (sound != nullptr) {
      const auto* bytes = static_cast<const unsigned char*>(sound);
      std::int32_t dataSize;
      std::memcpy(&dataSize, bytes + 40, 4);
      call.image.assign(bytes, bytes + 44 + dataSize);
    }
    calls.push_back(std::move(call));
    return answer;
  }

  std::int32_t PlaySweep(const SweepWave& sweep) noexcept override {
    sweeps.push_back(sweep);
    return answer;
  }

  std::int32_t SinkRate() const noexcept override { return sinkRate; }
  void LearnSinkRate() noexcept override { ++learnRequests; }
  void FollowSinkRate(void (*replayAtNewRate)()) noexcept override { replay = replayAtNewRate; }

  std::vector<Call> calls;
  std::vector<SweepWave> sweeps;  // every PlaySweep's sweep
  std::int32_t answer = 1;
  std::int32_t sinkRate = 0;        // what SinkRate() gives
  int learnRequests = 0;            // LearnSinkRate() calls
  void (*replay)() = nullptr;       // what FollowSinkRate() was given
};
