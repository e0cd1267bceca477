#pragma once
// A private, headless sound server for tests: PulseAudio, or PipeWire with its
// pulse server and WirePlumber. Either way one null sink named "tone" (44100 Hz
// unless asked otherwise, stereo, the default sink) behind an anonymous native socket in a private
// folder; the process's PULSE_SERVER points at it while it lives.
#include <sys/un.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

enum class ServerKind { PulseAudio, PipeWire };
const char* NameOf(ServerKind kind);

class SoundServer {
 public:
  // Makes the folder; Start() runs it. The sink, and a PipeWire graph, run at `rate`.
  explicit SoundServer(ServerKind kind = ServerKind::PulseAudio, int rate = 44100);
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // PulseAudio only: its log, at debug level, goes to `file` (where it tells
  // of each underrun). Before Start().
  void LogTo(std::string file) { log_ = std::move(file); }
  bool Start();  // waits until the server answers and its sink is the default
  void Kill();   // SIGKILL to every process of it, as a crash would
  ServerKind Kind() const { return kind_; }
  const std::string& SocketPath() const { return socket_; }
  const std::string& Folder() const { return folder_; }
  // The process clients talk to: PulseAudio, or pipewire-pulse.
  pid_t Pid() const { return processes_.empty() ? -1 : processes_.back().Pid(); }

 private:
  bool StartPulseAudio();
  bool StartPipeWire();

  ServerKind kind_;
  int rate_;
  std::string folder_;
  std::string socket_;
  std::string log_;
  std::vector<ChildProcess> processes_;  // the graph first, the pulse server last
};

using PulseServer = SoundServer;  // the PulseAudio kind by default

// The address of a unix socket at `path`.
sockaddr_un UnixAddress(const std::string& path);
// Whether something accepts connections on the unix socket at `path`.
bool Answers(const std::string& path);
