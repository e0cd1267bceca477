// Sweeps asked for on the command line of the real program, recorded at a
// null sink: a stepped sweep plays each step as its exact tone, in order, and
// a sweep that runs once ends holding its end frequency, which Esc stores.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/desktop.h"
#include "tests/support/file_text.h"
#include "tests/support/program_session.h"

namespace {

using namespace std::chrono_literals;

class SweptProgram : public ProgramSession {
 protected:
  SweptProgram() : ProgramSession({"xdotool"}) {}

  // Esc in the program's window; the status it ends with.
  std::optional<int> Escape(ChildProcess& program) {
    const std::string window = VisibleWindowOf(program.Pid(), 10s);
    if (window.empty()) return std::nullopt;
    RunCommand({"xdotool", "windowactivate", "--sync", window});
    RunCommand({"xdotool", "key", "Escape"});
    return program.WaitForExit(5s);
  }
  std::string SettingsFile() { return FileText(ConfigFolder() + "/Quarvel.ini"); }
};

TEST_F(SweptProgram, ASteppedSweepPlaysEachStepAsItsExactToneThenHoldsTheLastWhichEscStores) {
  // 100, 200 and 400 Hz, 0.4 s each.
  ChildProcess program({TONMESH_BINARY, "--sweep=100:400:1.2", "--sweep-steps", "1"});
  ASSERT_TRUE(WaitUntil([&] { return LoopsAtTheSink(400); }, 10s)) << "the last step never sounded";
  const std::vector<std::int16_t> recording = recorder->Samples();
  long from = 0;
  for (const int hz : {100, 200, 400}) {
    const std::vector<std::int16_t> loop = ExactToneFrames(hz);
    const long at = FindRepeatedLoop(recording, loop, RepeatsToHear(loop), from);
    ASSERT_GE(at, from) << hz << " Hz was not heard, exact, for a fifth of a second after frame " << from;
    from = LoopDepartsAfter(recording, loop, at);
  }
  // The end holds as a steady tone, long past the sweep's time.
  const std::size_t ended = recorder->Frames();
  ASSERT_TRUE(recorder->WaitForFrames(ended + 44100, 5s));
  EXPECT_TRUE(LoopsAtTheSink(400, ended)) << "400 Hz did not hold";

  EXPECT_EQ(Escape(program), std::optional<int>(0));
  const std::string file = SettingsFile();
  for (const char* line : {"Frequency=400\n", "Sweep=100:400:1.2\n", "SweepSteps=1\n", "SweepRepeat=once\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;
}

TEST_F(SweptProgram, AContinuousSweepThatRunsOnceEndsHoldingItsEndWhichEscStores) {
  ChildProcess program({TONMESH_BINARY, "--sweep", "200:400:0.5"});
  ASSERT_TRUE(WaitUntil([&] { return LoopsAtTheSink(400); }, 10s)) << "the end never held as a steady tone";
  const std::vector<std::int16_t> recording = recorder->Samples();
  const auto sound = std::find_if(recording.begin(), recording.end(), [](std::int16_t v) { return v != 0; });
  const long began = static_cast<long>(sound - recording.begin()) / 2;
  const std::vector<std::int16_t> loop = ExactToneFrames(400);
  const long held = FindRepeatedLoop(recording, loop, RepeatsToHear(loop));
  // The sweep's half second came first (less its fades), not the steady tone.
  EXPECT_GE(held - began, 44100 * 45 / 100) << "the tone held from frame " << held << ", sound began at " << began;
  EXPECT_EQ(Escape(program), std::optional<int>(0));
  EXPECT_NE(SettingsFile().find("Frequency=400\n"), std::string::npos) << SettingsFile();
}

}  // namespace
