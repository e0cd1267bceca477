#pragma once
// A recording of what the private sound server's sink plays: a record stream
// on its monitor, "tone.monitor", collecting 16-bit stereo at the sink's rate
// (engine/wave_image.h) as interleaved samples from the moment it is created. A short latency pulls the sink to
// small blocks; a long one leaves it rendering far ahead.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/wave_image.h"

// Now on the wall clock the server's timing reports use, in seconds.
double WallSeconds();

class SinkRecorder {
 public:
  // With timing reports asked for, the server is asked every 20 ms when the
  // sink played what (see Origins).
  explicit SinkRecorder(int latencyMsec = 10, bool timingReports = false, int rate = kFramesPerSecond);
  ~SinkRecorder();
  SinkRecorder(const SinkRecorder&) = delete;
  SinkRecorder& operator=(const SinkRecorder&) = delete;

  // Ends the recording; what it holds stays.
  void Stop();

  bool WaitForFrames(std::size_t frames, std::chrono::milliseconds timeout);
  std::vector<std::int16_t> Samples();
  std::size_t Frames();
  // Stretches the server marked as lost, recorded as silence so that frame
  // positions keep their time.
  long Holes();

  // What the recording itself lost, apart from what the sink played, so that
  // a lost recording is never taken for a click, nor a click for a lost
  // recording. Overruns: the times the server told the record stream that it
  // overflowed and dropped frames. Gaps: the places where the recording skips
  // sink time, either a hole or frames that never arrived, found as the
  // arrivals falling behind the clock the sink plays by and staying behind
  // for the rest of the recording (kGapHoldSeconds of it at least: a loss
  // closer to the end goes unseen). A sink suspended for a while counts as
  // a gap too: its monitor sends nothing meanwhile (the kit's null sinks are
  // never suspended). A step in a recording with neither is the sink's.
  long Overruns();
  long Gaps();
  // A loss shorter than this, or than a quarter of the recorder's latency,
  // is within the jitter of the arrivals and goes unseen.
  static constexpr double kGapSeconds = 0.005;
  static constexpr double kGapHoldSeconds = 0.2;

  // When each chunk arrived and how many frames had arrived with it; the
  // wall clock is the one the server's timing reports use.
  struct Arrival {
    std::size_t frames;
    std::chrono::steady_clock::time_point at;
    double wallSeconds;
  };
  std::vector<Arrival> Arrivals();

  // From each timing report: the wall-clock time the server wrote it, and the
  // wall-clock time at which frame 0 of the recording played at the sink.
  struct Origin {
    double at;
    double frameZero;
  };
  std::vector<Origin> Origins();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};
