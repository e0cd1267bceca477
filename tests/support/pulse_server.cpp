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

namespace {

bool Answers(const std::string& socketPath) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

void Stop(pid_t& pid, int sig) {
  if (pid <= 0) return;
  kill(pid, sig);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace

int RunCommand(const std::vector<std::string>& argv) {
  pid_t pid = LaunchProcess(argv, -1);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PulseServer::PulseServer() {
  char tmpl[] = "/tmp/tonmesh-pulse-XXXXXX";
  folder_ = mkdtemp(tmpl);
  socket_ = folder_ + "/native";
  std::filesystem::create_directories(folder_ + "/runtime");
  chmod((folder_ + "/runtime").c_str(), 0700);
  // The daemon and every client (parec, libpulse) find each other through these.
  setenv("HOME", folder_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder_ + "/runtime").c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
}

PulseServer::~PulseServer() {
  Stop(pid_, SIGTERM);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool PulseServer::Start() {
  unlink(socket_.c_str());
  pid_ = LaunchProcess({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--enable-memfd=no",
                "--use-pid-file=no", "--realtime=yes", "--high-priority=yes",
                "-L", "module-null-sink sink_name=tone rate=44100 channels=2 format=s16le",
                "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
               -1);
  for (int i = 0; i < 200; ++i) {
    if (Answers(socket_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void PulseServer::Kill() { Stop(pid_, SIGKILL); }

SinkRecorder::SinkRecorder() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = LaunchProcess({"parec", "-d", "tone.monitor", "--latency-msec=10", "--raw", "--format=s16le", "--rate=44100",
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
