// The real program as a release build gives it, run under valgrind's memcheck
// on a real display and sound server (Xvfb with openbox, a private PulseAudio
// daemon): it plays, takes typed digits, a click on a step button and one on
// the toggle, and closes with Esc. Memcheck's verdict is the program's exit
// status; its report is printed when it found something.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <utility>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/file_text.h"
#include "tests/support/program_session.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/skipping.h"
#include "tests/support/tone_frames.h"

namespace {

using namespace std::chrono_literals;

// Under memcheck the program runs tens of times slower than it does outside,
// so every wait here is a long deadline, polled.

// A control's centre from panel_layout's "name=x,y" lines.
std::optional<std::pair<int, int>> CentreOf(const std::string& layout, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(layout, m, std::regex("(^|\n)" + name + "=([0-9]+),([0-9]+)\n"))) return std::nullopt;
  return std::make_pair(std::stoi(m[2]), std::stoi(m[3]));
}

class ProgramUnderMemcheck : public ProgramSession {
 protected:
  ProgramUnderMemcheck() : ProgramSession({"valgrind", "xdotool"}) {}

  // Clicks the control whose middle lies at (x, y) in the window's client area.
  void Click(const std::string& window, int x, int y) {
    RunCommand({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
  }

};

TEST_F(ProgramUnderMemcheck, PlaysEditsStepsSwitchesOffAndClosesWithoutAnError) {
  const std::string log = sound.Folder() + "/memcheck.log";
  ChildProcess program({MEMCHECK, "--log-file=" + log, TONMESH_BINARY, "1000"});
  const std::string w = VisibleWindowOf(program.Pid(), 120s, 100ms);
  ASSERT_FALSE(w.empty()) << "no window appeared\n" << FileText(log);
  RunCommand({"xdotool", "windowactivate", "--sync", w});
  EXPECT_TRUE(WaitUntil([&] { return LoopsAtTheSink(1000); }, 60s, 100ms)) << "the command line's 1000 Hz is not at the sink";

  std::size_t from = recorder->Frames();
  // xdotool types "\n" as Linefeed, which is no Enter: Return goes as a key.
  RunCommand({"xdotool", "type", "--delay", "100", "440"});
  RunCommand({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitUntil([&] { return LoopsAtTheSink(440, from); }, 60s, 100ms)) << "typed 440 and Enter are not heard";

  // Each control is clicked in its middle, where the panel's own layout
  // puts it on this display.
  const std::string layout = CommandOutput({PANEL_LAYOUT});
  const std::optional<std::pair<int, int>> up100 = CentreOf(layout, "cHzUp2"), toggle = CentreOf(layout, "ckOut");
  ASSERT_TRUE(up100 && toggle) << "the panel's layout:\n" << layout;
  from = recorder->Frames();
  Click(w, up100->first, up100->second);
  EXPECT_TRUE(WaitUntil([&] { return LoopsAtTheSink(540, from); }, 60s, 100ms)) << "the +100 click is not heard";
  Click(w, toggle->first, toggle->second);
  EXPECT_TRUE(WaitUntil([&] { return SilentForATenth(); }, 60s, 100ms)) << "the toggle did not switch the tone off";

  RunCommand({"xdotool", "key", "Escape"});
  const std::optional<int> status = program.WaitForExit(180s);
  EXPECT_EQ(status, std::optional<int>(0)) << "99 is memcheck's finding:\n" << FileText(log);
  EXPECT_NE(FileText(ConfigFolder() + "/Quarvel.ini").find("Frequency=540"), std::string::npos);
}

}  // namespace
