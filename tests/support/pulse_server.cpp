#include "tests/support/pulse_server.h"

#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

void Stop(pid_t& pid, int sig) {
  if (pid <= 0) return;
  kill(pid, sig);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

bool WaitUntil(const std::function<bool()>& ready) {
  for (int i = 0; i < 200; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// Sets variables for the children started in its lifetime and puts the old
// values back after, so the test's own settings home is left alone.
class ChildEnvironment {
 public:
  ChildEnvironment(std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [name, value] : values) {
      const char* old = getenv(name);
      saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
      setenv(name, value.c_str(), 1);
    }
  }
  ~ChildEnvironment() {
    for (const auto& s : saved_) {
      if (s.was) setenv(s.name, s.value.c_str(), 1);
      else unsetenv(s.name);
    }
  }

 private:
  struct Saved {
    const char* name;
    bool was;
    std::string value;
  };
  std::vector<Saved> saved_;
};

}  // namespace

const char* NameOf(ServerKind kind) { return kind == ServerKind::PulseAudio ? "PulseAudio" : "PipeWire"; }

sockaddr_un UnixAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

bool Answers(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un addr = UnixAddress(path);
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

int RunCommand(const std::vector<std::string>& argv) {
  pid_t pid = LaunchProcess(argv, -1);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SoundServer::SoundServer(ServerKind kind) : kind_(kind) {
  char tmpl[] = "/tmp/tonmesh-sound-XXXXXX";
  folder_ = mkdtemp(tmpl);
  const std::string runtime = folder_ + "/runtime";
  std::filesystem::create_directories(runtime + "/pulse");
  chmod(runtime.c_str(), 0700);
  // pipewire-pulse listens where PulseAudio clients look by default.
  socket_ = kind == ServerKind::PulseAudio ? folder_ + "/native" : runtime + "/pulse/native";
  // The server and every client (parec, pactl, libpulse) find each other through these.
  setenv("HOME", folder_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

SoundServer::~SoundServer() {
  // The pulse server first, the graph last.
  for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) Stop(*it, SIGTERM);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool SoundServer::Start() {
  unlink(socket_.c_str());
  return kind_ == ServerKind::PulseAudio ? StartPulseAudio() : StartPipeWire();
}

void SoundServer::Kill() {
  for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) Stop(*it, SIGKILL);
  pids_.clear();
}

bool SoundServer::StartPulseAudio() {
  pids_.push_back(LaunchProcess({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--enable-memfd=no",
                                 "--use-pid-file=no", "--realtime=yes", "--high-priority=yes",
                                 "-L", "module-null-sink sink_name=tone rate=44100 channels=2 format=s16le",
                                 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                                -1));
  return WaitUntil([&] { return Answers(socket_); });
}

// PipeWire without a session bus: each daemon is told not to look for one, or
// WirePlumber gives up at once. The graph runs at 44100 Hz so that nothing is
// resampled and the sink's monitor gives back our samples exactly.
bool SoundServer::StartPipeWire() {
  const std::string config = folder_ + "/config", state = folder_ + "/state";
  const std::string noBus = "context.properties = { support.dbus = false }\n";
  WriteFile(config + "/pipewire/pipewire.conf.d/tone.conf",
            "context.properties = {\n"
            "  default.clock.rate = 44100\n"
            "  default.clock.allowed-rates = [ 44100 ]\n"
            "  support.dbus = false\n"
            "}\n");
  WriteFile(config + "/pipewire/pipewire-pulse.conf.d/tone.conf", noBus);
  WriteFile(config + "/wireplumber/wireplumber.conf.d/tone.conf", noBus);
  WriteFile(config + "/wireplumber/main.lua.d/51-tone.lua",
            "alsa_monitor.properties[\"alsa.reserve\"] = false\n"
            "default_access.properties[\"enable-flatpak-portal\"] = false\n");
  {
    ChildEnvironment env{{"XDG_CONFIG_HOME", config}, {"XDG_STATE_HOME", state}};
    const std::string graph = std::string(getenv("XDG_RUNTIME_DIR")) + "/pipewire-0";
    unlink(graph.c_str());
    pids_.push_back(LaunchProcess({"pipewire"}, -1));
    if (!WaitUntil([&] { return Answers(graph); })) return false;
    pids_.push_back(LaunchProcess({"wireplumber"}, -1));
    pids_.push_back(LaunchProcess({"pipewire-pulse"}, -1));
  }
  if (!WaitUntil([&] { return Answers(socket_); })) return false;
  if (RunCommand({"pactl", "load-module", "module-null-sink", "sink_name=tone", "rate=44100", "channels=2",
                  "format=s16le"}) != 0)
    return false;
  // WirePlumber picks the new sink as the default a moment later.
  return WaitUntil([] { return CommandOutput({"pactl", "get-default-sink"}) == "tone\n"; });
}

SinkRecorder::SinkRecorder(int latencyMsec) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = LaunchProcess({"parec", "-d", "tone.monitor", "--latency-msec=" + std::to_string(latencyMsec), "--raw", "--format=s16le", "--rate=44100",
                "--channels=2"},
               fds[1]);
  close(fds[1]);
  fd_ = fds[0];
  reader_ = std::thread([this] { ReadLoop(); });
}

SinkRecorder::~SinkRecorder() {
  Stop(pid_, SIGTERM);
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) close(fd_);
}

void SinkRecorder::ReadLoop() {
  unsigned char buf[8192];
  for (;;) {
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return;
    std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), buf, buf + n);
    std::size_t whole = pending_.size() / 2 * 2;
    for (std::size_t i = 0; i < whole; i += 2)
      samples_.push_back(static_cast<std::int16_t>(pending_[i] | pending_[i + 1] << 8));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(whole));
    arrivals_.push_back({samples_.size() / 2, std::chrono::steady_clock::now()});
  }
}

std::size_t SinkRecorder::Frames() {
  std::lock_guard lock(mutex_);
  return samples_.size() / 2;
}

std::vector<SinkRecorder::Arrival> SinkRecorder::Arrivals() {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

std::vector<std::int16_t> SinkRecorder::Samples() {
  std::lock_guard lock(mutex_);
  return samples_;
}

bool SinkRecorder::WaitForFrames(std::size_t frames, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Frames() >= frames) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}
