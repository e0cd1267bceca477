#pragma once
// A private, headless sound server for tests: PulseAudio, or PipeWire with its
// pulse server and WirePlumber. Either way one null sink named "tone" (44100 Hz
// unless asked otherwise, stereo, the default sink) behind an anonymous native socket in a private
// folder; the process's PULSE_SERVER points at it while it lives.
//
// PipeWire's graph runs at one rate and resamples every stream and node that
// runs at another, the null sink included. Its pulse server reports the null
// sink at the rate the sink was made with (float32le, whatever format was
// asked), and its default sample spec at the graph's rate; the sink's monitor
// runs at the graph's rate. So on PipeWireDefault a stream at the sink's
// reported rate is resampled unless that rate is 48000: a 30000 Hz tone played
// at 96000 to a 96000 Hz sink never reaches its monitor.
#include <sys/un.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

enum class ServerKind {
  PulseAudio,
  PipeWire,         // the graph fixed at the sink's rate, so a stream at that rate is not resampled
  PipeWireDefault,  // the graph as Debian 12 ships it: 48000 Hz, the only rate allowed
};
const char* NameOf(ServerKind kind);  // also a test's name: letters only
// The programs a server of this kind needs, pactl included.
std::vector<std::string> ProgramsFor(ServerKind kind);

// The rate of PipeWire's graph as Debian 12 ships it.
inline constexpr int kPipeWireShippedRate = 48000;
// A rate for the null sink that gives none: the server chooses (PulseAudio
// 44100, PipeWire its graph's rate).
inline constexpr int kRateUnset = 0;

class SoundServer {
 public:
  // Makes the folder; Start() runs it. The sink runs at `rate`, and so does the
  // graph of ServerKind::PipeWire.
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
  // The rate at which a stream reaches the sink's monitor unresampled, and at
  // which a recording of the monitor is the monitor itself: the sink's on
  // PulseAudio, the graph's on PipeWire.
  int UnresampledRate() const;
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
