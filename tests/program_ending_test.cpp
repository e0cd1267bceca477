// How the real program ends when asked by signals, on a private desktop and
// sound server: what it ignores, a second request during a save, and
// requests during start-up.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "tests/support/file_text.h"
#include "tests/support/program_session.h"

namespace {

using namespace std::chrono_literals;

class ProgramEnding : public ProgramSession {
 protected:
  ProgramEnding() : ProgramSession({"xdotool"}) {}

  std::string SettingsPath() const { return ConfigFolder() + "/Quarvel.ini"; }

  void Start(const std::vector<std::string>& args = {}, const Launch& how = {}) {
    std::vector<std::string> argv{TONMESH_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    program = std::make_unique<ChildProcess>(argv, how);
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

// Ctrl+C pressed again during a save, which stands still at its sync (the
// preloaded library stops the process there, with the new file written):
// the second request ends the process by its signal the moment it runs on,
// the old file stays whole, and the next save leaves no new file behind.
TEST_F(ProgramEnding, ASecondRequestDuringASaveEndsItAtOnceAndKeepsTheOldFile) {
  const std::string old = "[OtherApp]\nkey=value\n\n[Tonmesh]\nWinTop=100\nWinLeft=200\nFrequency=440\n";
  const std::string asan = getenv("ASAN_OPTIONS") != nullptr ? getenv("ASAN_OPTIONS") : "";
  // The sanitizers' runtime must otherwise come before any preloaded library.
  Launch stoppedInTheSync;
  stoppedInTheSync.environment = {{"LD_PRELOAD", STOP_IN_SAVE_SYNC}, {"ASAN_OPTIONS", asan + ":verify_asan_link_order=0"}};
  const std::pair<int, int> requests[] = {{SIGINT, SIGINT}, {SIGTERM, SIGINT}};
  for (const auto& [first, second] : requests) {
    SCOPED_TRACE(std::string(strsignal(first)) + ", then " + strsignal(second));
    std::ofstream(SettingsPath(), std::ios::binary | std::ios::trunc) << old;
    Start({"1234"}, stoppedInTheSync);
    ASSERT_NE(VisibleWindowOf(program->Pid(), 60s), "") << "no window appeared";
    kill(program->Pid(), first);
    ASSERT_TRUE(WaitUntil([&] { return ProcField("status", "State:").starts_with("\tT"); }, 60s, 1ms))
        << "the save never reached its sync";
    EXPECT_NE(FileText(SettingsPath() + ".new").find("\nFrequency=1234\n"), std::string::npos) << "not the save's new file";
    kill(program->Pid(), second);
    kill(program->Pid(), SIGCONT);
    EXPECT_EQ(program->WaitForExit(10s), std::optional<int>(128 + second)) << "ended by the second signal, as its default would";
    EXPECT_EQ(FileText(SettingsPath()), old) << "the save went on";
    // The next save, after a request of its own, takes the place of what was left.
    Start({"1234"});
    ASSERT_NE(VisibleWindowOf(program->Pid(), 60s), "") << "no window appeared";
    kill(program->Pid(), SIGTERM);
    EXPECT_EQ(program->WaitForExit(10s), std::optional<int>(0));
    EXPECT_NE(FileText(SettingsPath()).find("\nFrequency=1234\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(SettingsPath() + ".new"));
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
