// The real binary's arguments and failures: each ends with a status and a
// clear word on stderr, before any window, display or sound server is needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "startup/prog_ver.h"
#include "tests/support/child_process.h"

namespace {

using Env = EnvironmentChanges;

// Runs the program with these environment changes, its stdout on /dev/full
// when asked, and collects both outputs.
Outcome RunTonmesh(const std::vector<std::string>& args, const Env& env, bool stdoutFull = false) {
  std::vector<std::string> argv{TONMESH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  const Launch how{env, stdoutFull ? Stream::File("/dev/full") : Stream::Captured(), Stream::Captured()};
  return RunProgram(argv, how, std::chrono::seconds(20));
}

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
     "tonmesh: unknown option '--bogus' \\(try 'tonmesh --help'\\)\n"},
    {"AnUnknownShortOptionAfterAFrequency", {"440", "-x"}, false, 2, "",
     "tonmesh: unknown option '-x' \\(try 'tonmesh --help'\\)\n"},
    {"AnUnknownOptionHoldingANewlineOnOneLine", {"--a\nb"}, false, 2, "",
     "tonmesh: unknown option '--a\\\\nb' \\(try 'tonmesh --help'\\)\n"},
    {"AValueHoldingANewlineOnOneLine", {"--level", "-5\n5"}, false, 2, "",
     "tonmesh: --level takes a whole number of dB from -60 to 0, not '-5\\\\n5'\n"},
    {"HelpWinsOverAFrequency", {"440", "--help"}, false, 0, "Usage: tonmesh \\[OPTION\\]\\.\\.\\. \\[FREQUENCY\\]\n[\\s\\S]*--version[\\s\\S]*", ""},
    {"ShortHelp", {"-h"}, false, 0, "Usage: tonmesh \\[OPTION\\]\\.\\.\\. \\[FREQUENCY\\]\n[\\s\\S]*", ""},
    {"ShortVersion", {"-V"}, false, 0, VersionLinePattern(), ""},
    {"ABadLevelEndsWithStatus2", {"--level", "5", "440"}, false, 2, "",
     "tonmesh: --level takes a whole number of dB from -60 to 0, not '5'\n"},
    {"ABadWaveformEndsWithStatus2", {"--waveform=brown"}, false, 2, "",
     "tonmesh: --waveform takes sine, square, triangle, sawtooth, white, pink or band, not 'brown'\n"},
    {"ASweepOutOfRangeEndsWithStatus2", {"--sweep", "20:20000:601", "440"}, false, 2, "",
     "tonmesh: --sweep takes FROM:TO:SECONDS, whole hertz from 10 to 32767 and seconds from 0\\.1 to 600, not "
     "'20:20000:601'\n"},
    {"HowToSweepWithoutASweepEndsWithStatus2", {"--sweep-steps=3"}, false, 2, "",
     "tonmesh: --sweep-steps needs --sweep FROM:TO:SECONDS\n"},
    {"VersionIntoAFullDisk", {"--version"}, true, 1, "", "tonmesh: [^\n]*write error[^\n]*\n"},
    {"HelpIntoAFullDisk", {"--help"}, true, 1, "", "tonmesh: [^\n]*write error[^\n]*\n"},
    {"NoDisplayAtAll", {"1000"}, false, 1, "", "tonmesh: [^\n]*display[^\n]*\n"},
};

class ProgramCommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(ProgramCommandLineTest, EndsWithItsStatusAndText) {
  const Case& c = GetParam();
  const Outcome o = RunTonmesh(c.args, kNoDisplay, c.stdoutFull);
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
  const Outcome o = RunTonmesh({"1000"}, env);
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
  const Outcome o = RunTonmesh({"1000"}, env);
  std::filesystem::remove_all(runtime);
  EXPECT_EQ(o.status, 1) << "stderr: " << o.err;
  const std::string socket = std::string(runtime) + "/wayland-gone";
  EXPECT_TRUE(std::regex_match(o.err, std::regex("tonmesh: cannot open the window: no Wayland compositor at " + socket +
                                                 " \\(No such file or directory\\); X11: no X display is set\n")))
      << "stderr: " << o.err;
  EXPECT_EQ(o.out, "");
}

}  // namespace
