#pragma once
// A private, headless sound server for tests: PulseAudio, or PipeWire with its
// pulse server and WirePlumber. Either way one null sink named "tone" (44100 Hz,
// stereo, the default sink) behind an anonymous native socket in a private
// folder; the process's PULSE_SERVER points at it while it lives.
#include <sys/types.h>
#include <sys/un.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class ServerKind { PulseAudio, PipeWire };
const char* NameOf(ServerKind kind);

class SoundServer {
 public:
  explicit SoundServer(ServerKind kind = ServerKind::PulseAudio);  // makes the folder; Start() runs it
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool Start();  // waits until the server answers and its sink is the default
  void Kill();   // SIGKILL to every process of it, as a crash would
  ServerKind Kind() const { return kind_; }
  const std::string& SocketPath() const { return socket_; }
  const std::string& Folder() const { return folder_; }

 private:
  bool StartPulseAudio();
  bool StartPipeWire();

  ServerKind kind_;
  std::string folder_;
  std::string socket_;
  std::vector<pid_t> pids_;
};

using PulseServer = SoundServer;  // the PulseAudio kind by default

// parec on the sink's monitor: collects what the sink plays as interleaved
// 16-bit stereo samples, from the moment it is created. A short latency pulls
// the sink to small blocks; a long one leaves it rendering far ahead.
class SinkRecorder {
 public:
  explicit SinkRecorder(int latencyMsec = 10);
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

// The address of a unix socket at `path`.
sockaddr_un UnixAddress(const std::string& path);
// Whether something accepts connections on the unix socket at `path`.
bool Answers(const std::string& path);
