// The real binary's arguments and failures: each ends with a status and a
// clear word on stderr, before any window, display or sound server is needed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "startup/prog_ver.h"

namespace {

struct Outcome {
  int status = -1;  // the exit status, or -1 when it did not exit by itself
  std::string out;
  std::string err;
};

// Runs the program with these environment changes (nullopt removes a
// variable), its stdout on /dev/full when asked, and collects both outputs.
Outcome RunProgram(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::optional<std::string>>>& env,
                   bool stdoutFull = false) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, STDIN_FILENO);
    dup2(stdoutFull ? open("/dev/full", O_WRONLY) : out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv{const_cast<char*>(TONMESH_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&outcome.out, &outcome.err};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int pending = 2;
  while (pending > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --pending;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  if (pending > 0) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;
// No display of any kind: whatever passes must not need one.
const Env kNoDisplay = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};

struct Case {
  const char* name;
  std::vector<std::string> args;
  bool stdoutFull;
  int status;
  std::string out;  // a regular expression for the whole of stdout
  std::string err;  // the same for stderr
};

// The caption's text, as --version prints it, with its points taken literally.
std::string VersionLinePattern() {
  return std::regex_replace("Quarvel Tonmesh v" + ProgVer() + "\n", std::regex("\\."), "\\.");
}

const Case kCases[] = {
    {"AnUnknownOptionEndsWithStatus2", {"--bogus"}, false, 2, "",
     "tonmesh: unknown option '--bogus'\nTry 'tonmesh --help' for more information\\.\n"},
    {"AnUnknownShortOptionAfterAFrequency", {"440", "-x"}, false, 2, "",
     "tonmesh: unknown option '-x'\nTry 'tonmesh --help' for more information\\.\n"},
    {"HelpWinsOverAFrequency", {"440", "--help"}, false, 0, "Usage: tonmesh \\[FREQUENCY\\]\n[\\s\\S]*--version[\\s\\S]*", ""},
    {"ShortHelp", {"-h"}, false, 0, "Usage: tonmesh \\[FREQUENCY\\]\n[\\s\\S]*", ""},
    {"ShortVersion", {"-V"}, false, 0, VersionLinePattern(), ""},
    {"VersionIntoAFullDisk", {"--version"}, true, 1, "", "tonmesh: [^\n]*write error[^\n]*\n"},
    {"HelpIntoAFullDisk", {"--help"}, true, 1, "", "tonmesh: [^\n]*write error[^\n]*\n"},
    {"NoDisplayAtAll", {"1000"}, false, 1, "", "tonmesh: [^\n]*display[^\n]*\n"},
};

class ProgramCommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(ProgramCommandLineTest, EndsWithItsStatusAndText) {
  const Case& c = GetParam();
  const Outcome o = RunProgram(c.args, kNoDisplay, c.stdoutFull);
  EXPECT_EQ(o.status, c.status);
  EXPECT_TRUE(std::regex_match(o.out, std::regex(c.out))) << "stdout: " << o.out;
  EXPECT_TRUE(std::regex_match(o.err, std::regex(c.err))) << "stderr: " << o.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramCommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ProgramDisplay, ADisplayThatCannotBeReachedGivesOneLineAndStatus1) {
  int n = 97;  // the first display number nobody serves
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
  std::string display = ":";  // appended, not prefixed: GCC 12 warns falsely (-Wrestrict) on ":" + a temporary
  display += std::to_string(n);
  Env env = kNoDisplay;
  env.push_back({"DISPLAY", display});
  env.push_back({"XDG_SESSION_TYPE", std::nullopt});
  // Sound is not the point here: a server that is not there.
  env.push_back({"PULSE_SERVER", "unix:/nonexistent/tonmesh-test/native"});
  const Outcome o = RunProgram({"1000"}, env);
  EXPECT_EQ(o.status, 1) << "stderr: " << o.err;
  EXPECT_TRUE(std::regex_match(o.err, std::regex("tonmesh: [^\n]*'" + display + "'[^\n]*\n"))) << "stderr: " << o.err;
  EXPECT_EQ(o.out, "");
}

TEST(ProgramDisplay, AWaylandCompositorThatIsGoneIsNamedWithTheReason) {
  char runtime[] = "/tmp/tonmesh-runtime-XXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  Env env = kNoDisplay;
  env.push_back({"WAYLAND_DISPLAY", "wayland-gone"});
  env.push_back({"XDG_RUNTIME_DIR", runtime});
  env.push_back({"PULSE_SERVER", "unix:/nonexistent/tonmesh-test/native"});
  const Outcome o = RunProgram({"1000"}, env);
  std::filesystem::remove_all(runtime);
  EXPECT_EQ(o.status, 1) << "stderr: " << o.err;
  const std::string socket = std::string(runtime) + "/wayland-gone";
  EXPECT_TRUE(std::regex_match(o.err, std::regex("tonmesh: cannot open the window: no Wayland compositor at " + socket +
                                                 " \\(No such file or directory\\); X11: no X display is set\n")))
      << "stderr: " << o.err;
  EXPECT_EQ(o.out, "");
}

}  // namespace
