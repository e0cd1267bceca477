// How the real program ends when asked by signals, on a private desktop and
// sound server: what it ignores, a second request during a slow save, and
// requests during start-up.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/program_session.h"

namespace {

using namespace std::chrono_literals;

class ProgramEnding : public ProgramSession {
 protected:
  ProgramEnding() : ProgramSession({"xdotool"}) {}

  std::string SettingsPath() const { return ConfigFolder() + "/Quarvel.ini"; }

  void Start(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{TONMESH_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    program = std::make_unique<ChildProcess>(argv);
  }

  // A line of /proc/<pid>/<file> that starts with `field`, after the field.
  std::string ProcField(const char* file, const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(program->Pid()) + "/" + file);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(field, 0) == 0) return line.substr(field.size());
    return "";
  }

  // The last bytes of the settings file, where our section is.
  std::string SettingsTail(std::size_t bytes = 200) const {
    std::ifstream in(SettingsPath(), std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    in.seekg(size > static_cast<std::streamoff>(bytes) ? size - static_cast<std::streamoff>(bytes) : 0);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::unique_ptr<ChildProcess> program;
};

TEST_F(ProgramEnding, ARunningProgramIgnoresSigpipe) {
  Start();
  ASSERT_NE(VisibleWindowOf(program->Pid(), 10s), "") << "no window appeared";
  const unsigned long long ignored = std::stoull(ProcField("status", "SigIgn:"), nullptr, 16);
  EXPECT_NE(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SigIgn: " << std::hex << ignored;
  kill(program->Pid(), SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), std::optional<int>(0));
}

// Another program's section of `megabytes` million bytes, then ours.
void WriteLargeSettings(const std::string& path, long megabytes, const std::string& ours) {
  std::ofstream out(path, std::ios::binary);
  out << "[OtherApp]\n";
  const std::string line = "key=" + std::string(90, 'v') + "\n";
  for (long written = 0; written < megabytes * 1000 * 1000; written += static_cast<long>(line.size())) out << line;
  out << ours;
}

// Ctrl+C pressed again while a large file is being saved: the second request
// ends the process at once, by its signal, and the old file stays as it was.
TEST_F(ProgramEnding, ASecondRequestDuringASlowSaveEndsAtOnceAndSavesNothing) {
  const std::string ours = "[Tonmesh]\nWinTop=100\nWinLeft=200\nFrequency=440\n";
  WriteLargeSettings(SettingsPath(), 200, ours);
  const std::pair<int, int> requests[] = {{SIGINT, SIGINT}, {SIGTERM, SIGINT}};
  for (const auto& [first, second] : requests) {
    SCOPED_TRACE(std::string(strsignal(first)) + ", then " + strsignal(second));
    Start({"1234"});
    ASSERT_NE(VisibleWindowOf(program->Pid(), 60s), "") << "no window appeared";
    const auto written = [&] {
      const std::string bytes = ProcField("io", "wchar:");
      return bytes.empty() ? 0ll : std::stoll(bytes);
    };
    const long long before = written();
    kill(program->Pid(), first);
    // Under way: tens of megabytes of the new file written, far from all.
    ASSERT_TRUE(WaitUntil([&] { return written() - before > 20'000'000; }, 60s, 1ms)) << "the save never started";
    const auto sent = std::chrono::steady_clock::now();
    kill(program->Pid(), second);
    const std::optional<int> status = program->WaitForExit(10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    EXPECT_EQ(status, std::optional<int>(128 + second)) << "ended by the second signal, as its default would";
    EXPECT_LT(took, 1s);
    EXPECT_EQ(SettingsTail(ours.size()), ours) << "nothing saved: the old file is whole";
    std::cout << "second request to the end: " << took.count() << " ms\n";
  }
}

// Requests to end at start-up, from before the handlers are there to after
// the window manager has framed the window: each stores the position the
// program asked for, or nothing, never one read back before the frame came
// (the window would creep down by its caption at each such ending).
TEST_F(ProgramEnding, ARequestDuringStartUpStoresTheAskedPositionOrNothing) {
  const std::string asked = "[Tonmesh]\nWinTop=100\nWinLeft=200\nFrequency=440\n";
  const auto stored = [&](const std::string& key) {
    std::smatch m;
    const std::string file = SettingsTail();
    return std::regex_search(file, m, std::regex("\n" + key + "=([^\n]*)\n")) ? m.str(1) : "none";
  };
  int unloaded = 0, ended = 0;
  // Every millisecond from 40 to 120, and on in steps of 10 until one
  // reaches the unload, should this build start slower (a sanitized one).
  for (int ms = 40; ms < 120 || (unloaded == 0 && ms < 2000); ms += ms < 120 ? 1 : 10) {
    SCOPED_TRACE(std::to_string(ms) + " ms after launch");
    std::ofstream(SettingsPath()) << asked;
    const auto launched = std::chrono::steady_clock::now();
    Start();
    std::this_thread::sleep_until(launched + std::chrono::milliseconds(ms));
    kill(program->Pid(), SIGTERM);
    const std::optional<int> status = program->WaitForExit(10s);
    ASSERT_TRUE(status == 0 || status == 128 + SIGTERM) << "status " << status.value_or(kNotEnded);
    ++(*status == 0 ? unloaded : ended);
    EXPECT_EQ(stored("WinTop"), "100");
    EXPECT_EQ(stored("WinLeft"), "200");
  }
  std::cout << unloaded << " requests unloaded, " << ended << " ended the process before its handler was there\n";
  EXPECT_GT(unloaded, 0) << "no request reached the unload";
}

}  // namespace
