#pragma once
// A private, headless PulseAudio daemon for tests: one null sink named "tone"
// (44100 Hz, s16le, stereo) and an anonymous native socket in a private
// folder. The process's PULSE_SERVER points at it while it lives.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PulseServer {
 public:
  PulseServer();  // makes the folder; Start() runs the daemon
  ~PulseServer();

  bool Start();  // waits until the daemon answers
  void Kill();   // SIGKILL, as a crash would
  const std::string& SocketPath() const { return socket_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string socket_;
  pid_t pid_ = -1;
};

// parec on the sink's monitor: collects what the sink plays as interleaved
// 16-bit stereo samples, from the moment it is created.
class SinkRecorder {
 public:
  SinkRecorder();
  ~SinkRecorder();

  bool WaitForFrames(std::size_t frames, std::chrono::milliseconds timeout);
  std::vector<std::int16_t> Samples();
  std::size_t Frames();

  // When each chunk arrived and how many frames had arrived with it.
  struct Arrival {
    std::size_t frames;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Arrival> Arrivals();

 private:
  void ReadLoop();

  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::vector<unsigned char> pending_;
  std::vector<Arrival> arrivals_;
};

// Runs a command and waits for it; gives its exit status, or -1.
int RunCommand(const std::vector<std::string>& argv);
