#include "tests/support/pulse_server.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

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

}  // namespace

const char* NameOf(ServerKind kind) {
  switch (kind) {
    case ServerKind::PulseAudio: return "PulseAudio";
    case ServerKind::PipeWire: return "PipeWire";
    case ServerKind::PipeWireDefault: return "PipeWireDefault";
  }
  return "?";
}

std::vector<std::string> ProgramsFor(ServerKind kind) {
  if (kind == ServerKind::PulseAudio) return {"pulseaudio", "pactl"};
  return {"pipewire", "pipewire-pulse", "wireplumber", "pactl"};
}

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

SoundServer::SoundServer(ServerKind kind, int rate) : kind_(kind), rate_(rate) {
  char tmpl[] = "/tmp/tonmesh-sound-XXXXXX";
  folder_ = mkdtemp(tmpl);
  const std::string runtime = folder_ + "/runtime";
  std::filesystem::create_directories(runtime + "/pulse");
  chmod(runtime.c_str(), 0700);
  // pipewire-pulse listens where PulseAudio clients look by default.
  socket_ = kind == ServerKind::PulseAudio ? folder_ + "/native" : runtime + "/pulse/native";
  // The server and every client (pactl, the sink recorder, the service) find each other through these.
  setenv("HOME", folder_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

SoundServer::~SoundServer() {
  // The pulse server first, the graph last.
  while (!processes_.empty()) processes_.pop_back();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

int SoundServer::UnresampledRate() const {
  if (kind_ == ServerKind::PipeWireDefault || (kind_ == ServerKind::PipeWire && rate_ == kRateUnset))
    return kPipeWireShippedRate;
  return rate_ == kRateUnset ? 44100 : rate_;
}

bool SoundServer::Start() {
  unlink(socket_.c_str());
  return kind_ == ServerKind::PulseAudio ? StartPulseAudio() : StartPipeWire();
}

void SoundServer::Kill() {
  for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) it->Stop(SIGKILL);
  processes_.clear();
}

bool SoundServer::StartPulseAudio() {
  const std::string rate = rate_ == kRateUnset ? "" : " rate=" + std::to_string(rate_);
  std::vector<std::string> argv{
      "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--enable-memfd=no", "--use-pid-file=no",
      "--realtime=yes", "--high-priority=yes", "-L", "module-null-sink sink_name=tone" + rate + " channels=2 format=s16le",
      "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
  if (!log_.empty()) argv.insert(argv.end(), {"--log-target=file:" + log_, "--log-level=debug"});
  processes_.emplace_back(argv);
  return WaitUntil([&] { return Answers(socket_); });
}

// PipeWire without a session bus: each daemon is told not to look for one, or
// WirePlumber gives up at once. The PipeWire kind runs the graph at the sink's
// rate so that a stream at that rate is not resampled and the sink's monitor
// gives back our samples exactly; PipeWireDefault writes the shipped rates out,
// so that a machine's own configuration changes nothing.
bool SoundServer::StartPipeWire() {
  const std::string config = folder_ + "/config", state = folder_ + "/state";
  const std::string noBus = "context.properties = { support.dbus = false }\n";
  const std::string graphRate = std::to_string(UnresampledRate());
  WriteFile(config + "/pipewire/pipewire.conf.d/tone.conf",
            "context.properties = {\n"
            "  default.clock.rate = " + graphRate + "\n"
            "  default.clock.allowed-rates = [ " + graphRate + " ]\n"
            "  support.dbus = false\n"
            "}\n");
  WriteFile(config + "/pipewire/pipewire-pulse.conf.d/tone.conf", noBus);
  WriteFile(config + "/wireplumber/wireplumber.conf.d/tone.conf", noBus);
  WriteFile(config + "/wireplumber/main.lua.d/51-tone.lua",
            "alsa_monitor.properties[\"alsa.reserve\"] = false\n"
            "default_access.properties[\"enable-flatpak-portal\"] = false\n");
  // Their configuration only: the test's own settings home is left alone.
  const Launch daemon{{{"XDG_CONFIG_HOME", config}, {"XDG_STATE_HOME", state}}};
  const std::string graph = std::string(getenv("XDG_RUNTIME_DIR")) + "/pipewire-0";
  unlink(graph.c_str());
  processes_.emplace_back(std::vector<std::string>{"pipewire"}, daemon);
  if (!WaitUntil([&] { return Answers(graph); })) return false;
  processes_.emplace_back(std::vector<std::string>{"wireplumber"}, daemon);
  processes_.emplace_back(std::vector<std::string>{"pipewire-pulse"}, daemon);
  if (!WaitUntil([&] { return Answers(socket_); })) return false;
  std::vector<std::string> load{"pactl", "load-module", "module-null-sink", "sink_name=tone", "channels=2", "format=s16le"};
  if (rate_ != kRateUnset) load.push_back("rate=" + std::to_string(rate_));
  if (RunCommand(load) != 0) return false;
  // WirePlumber picks the new sink as the default a moment later.
  return WaitUntil([] { return CommandOutput({"pactl", "get-default-sink"}) == "tone\n"; });
}
