// The real program as a release build gives it, run under valgrind's memcheck
// on a real display and sound server (Xvfb with openbox, a private PulseAudio
// daemon): it plays, takes typed digits, a click on a step button and one on
// the toggle, and closes with Esc. Memcheck's verdict is the program's exit
// status; its report is printed when it found something.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/skipping.h"

namespace {

using namespace std::chrono_literals;

// Under memcheck the program runs tens of times slower than it does outside,
// so every wait here is a deadline, polled, rather than a pause.
bool Eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Xvfb on a display number it picks and locks itself (-displayfd), so that
// suites starting displays at the same moment never meet on one.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = LaunchProcess({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, fds[1]);
    close(fds[1]);
    // It writes the number once it accepts connections.
    pollfd ready{fds[0], POLLIN, 0};
    char number[16] = {};
    if (poll(&ready, 1, 10000) == 1 && read(fds[0], number, sizeof number - 1) > 0 && std::isdigit(number[0])) {
      // Pushed, not assigned or prefixed: GCC 12 warns falsely (-Wrestrict) on both.
      name_.push_back(':');
      name_ += std::to_string(std::atoi(number));
    }
    close(fds[0]);
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when Xvfb did not come up.
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class ProgramUnderMemcheck : public testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingPrograms(
        {"valgrind", "Xvfb", "openbox", "xdotool", "xprop", "pulseaudio", "parec"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(sound.Start());
    setenv("XDG_CONFIG_HOME", (sound.Folder() + "/config").c_str(), 1);
    std::filesystem::create_directories(sound.Folder() + "/config");
    display = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", display->Name().c_str(), 1);
    wm = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"});
    ASSERT_TRUE(Eventually(
        [] {
          return CommandOutput({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
        },
        10s))
        << "openbox did not take the screen";
    recorder = std::make_unique<SinkRecorder>();
    ASSERT_TRUE(recorder->WaitForFrames(1, 5s));
  }

  // Whether `hz` loops at the sink, sample for sample, from `fromFrame` on.
  bool Sounds(double hz, std::size_t fromFrame) {
    return FindRepeatedLoop(recorder->Samples(), ToneFrames(hz), 20, static_cast<long>(fromFrame)) >= 0;
  }
  bool EndsSilent() {
    const auto rec = recorder->Samples();
    constexpr std::size_t kTenthOfASecond = 2 * 4410;
    return rec.size() >= kTenthOfASecond &&
           std::all_of(rec.end() - static_cast<long>(kTenthOfASecond), rec.end(), [](std::int16_t v) { return v == 0; });
  }

  // Clicks the control whose middle lies at (x, y) in the window's client area.
  void Click(const std::string& window, int x, int y) {
    RunCommand({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
  }

  PulseServer sound;
  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<ChildProcess> wm;
  std::unique_ptr<SinkRecorder> recorder;
};

TEST_F(ProgramUnderMemcheck, PlaysEditsStepsSwitchesOffAndClosesWithoutAnError) {
  const std::string log = sound.Folder() + "/memcheck.log";
  ChildProcess program({MEMCHECK, "--log-file=" + log, TONMESH_BINARY, "1000"});
  std::string w;
  ASSERT_TRUE(Eventually(
      [&] {
        w = CommandOutput({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program.Pid())});
        return !w.empty();
      },
      120s))
      << "no window appeared\n" << FileText(log);
  w = w.substr(0, w.find('\n'));
  RunCommand({"xdotool", "windowactivate", "--sync", w});
  EXPECT_TRUE(Eventually([&] { return Sounds(1000, 0); }, 60s)) << "the command line's 1000 Hz is not at the sink";

  std::size_t from = recorder->Frames();
  // xdotool types "\n" as Linefeed, which is no Enter: Return goes as a key.
  RunCommand({"xdotool", "type", "--delay", "100", "440"});
  RunCommand({"xdotool", "key", "Return"});
  EXPECT_TRUE(Eventually([&] { return Sounds(440, from); }, 60s)) << "typed 440 and Enter are not heard";

  // Both controls sit in the button frame at (60, 630) twips, 15 twips a
  // pixel: the +100 step at (720, 210), 285 by 255; the toggle at (1680, 210),
  // 405 by 525. Each is clicked in its middle.
  constexpr int kTwipsPerPixel = 15;
  from = recorder->Frames();
  Click(w, (60 + 720 + 285 / 2) / kTwipsPerPixel, (630 + 210 + 255 / 2) / kTwipsPerPixel);
  EXPECT_TRUE(Eventually([&] { return Sounds(540, from); }, 60s)) << "the +100 click is not heard";
  Click(w, (60 + 1680 + 405 / 2) / kTwipsPerPixel, (630 + 210 + 525 / 2) / kTwipsPerPixel);
  EXPECT_TRUE(Eventually([&] { return EndsSilent(); }, 60s)) << "the toggle did not switch the tone off";

  RunCommand({"xdotool", "key", "Escape"});
  const std::optional<int> status = program.WaitForExit(180s);
  EXPECT_EQ(status, std::optional<int>(0)) << "99 is memcheck's finding:\n" << FileText(log);
  EXPECT_NE(FileText(sound.Folder() + "/config/Quarvel.ini").find("Frequency=540"), std::string::npos);
}

}  // namespace
