// The real program on a real display and sound server: Xvfb with openbox, a
// private PulseAudio daemon, xdotool to type and click, xwininfo for geometry,
// and the sink's recording checked sample by sample.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include "engine/exact_wave.h"
#include "engine/sine_wave.h"
#include "startup/prog_ver.h"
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

class ProgramTest : public ProgramSession {
 protected:
  ProgramTest() : ProgramSession({"xdotool", "xwininfo", "import", "convert", "compare"}) {}

  // Starts the program and waits until its window is shown, framed and active.
  std::string StartProgram(const std::vector<std::string>& args) {
    std::vector<std::string> argv{TONMESH_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    program = std::make_unique<ChildProcess>(argv);
    const std::string id = VisibleWindowOf(program->Pid(), 10s);
    if (id.empty()) return id;
    WaitUntil([&] { return CommandOutput({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}).find(" = ") != std::string::npos; }, 3s);
    RunCommand({"xdotool", "windowactivate", "--sync", id});
    return id;
  }

  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    RunCommand(argv);
  }

  // The display shows this colour within a few seconds.
  bool Shows(const std::string& window, const std::string& colour) {
    return WaitUntil([&] { return DisplayColour(window) == colour; }, 3s);
  }
  // The sink has been silent for the last tenth of a second, within a few seconds.
  bool FallsSilent() {
    return WaitUntil([&] { return SilentForATenth(); }, 3s);
  }
  // The loop of `hz` plays at the sink, from `from` on, within a few seconds.
  bool Sounds(int hz, std::size_t from = 0) {
    return WaitUntil([&] { return LoopsAtTheSink(hz, from); }, 3s);
  }

  // The colour of the display box, just below the frequency digits.
  std::string DisplayColour(const std::string& window) {
    const std::string pixel =
        CommandOutput({"import", "-window", window, "-crop", "1x1+6+41", "-depth", "8", "txt:-"});
    std::smatch m;
    return std::regex_search(pixel, m, std::regex("#[0-9A-F]{6}\\b")) ? m.str() : pixel;
  }

  static std::string ScreenshotFile(const std::string& name) { return std::string(SCREENSHOT_DIR) + "/e2e-" + name + ".png"; }
  void Screenshot(const std::string& window, const std::string& name) {
    RunCommand({"import", "-window", window, ScreenshotFile(name)});
  }

  // The README's picture: Standby, Sounding and Editing side by side, made
  // from this run's screenshots. Gives how many of its pixels differ from the
  // committed one; TONMESH_UPDATE_PICTURE=1 replaces that with this run's.
  static long PictureDifference() {
    const std::string fresh = std::string(SCREENSHOT_DIR) + "/tonmesh-states.png";
    RunCommand({"convert", ScreenshotFile("standby"), ScreenshotFile("sounding"), ScreenshotFile("editing"),
                "-bordercolor", "white", "-border", "6", "+append", "-strip", fresh});
    if (const char* update = std::getenv("TONMESH_UPDATE_PICTURE"); update != nullptr && std::string(update) == "1")
      std::filesystem::copy_file(fresh, TONMESH_PICTURE, std::filesystem::copy_options::overwrite_existing);
    const Outcome compared = RunProgram({"compare", "-metric", "AE", fresh, TONMESH_PICTURE, "null:"},
                                        {{}, Stream::Discarded(), Stream::Captured()});
    return compared.status == 0 || compared.status == 1 ? std::atol(compared.err.c_str()) : -1;
  }

  std::pair<int, int> ClientPosition(const std::string& window) {
    const std::string info = CommandOutput({"xwininfo", "-id", window});
    std::smatch x, y;
    std::regex_search(info, x, std::regex("Absolute upper-left X: +(-?[0-9]+)"));
    std::regex_search(info, y, std::regex("Absolute upper-left Y: +(-?[0-9]+)"));
    return {x.empty() ? -1 : std::stoi(x[1]), y.empty() ? -1 : std::stoi(y[1])};
  }

  // Where the window manager framed the window: its outer edges on the screen.
  struct Edges {
    int left = -1, top = -1, right = -1, bottom = -1;
  };
  Edges OuterEdges(const std::string& window) {
    const std::string info = CommandOutput({"xwininfo", "-id", window});
    const std::string frame = CommandOutput({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
    std::smatch w, h, f;
    const auto [x, y] = ClientPosition(window);
    if (!std::regex_search(info, w, std::regex("Width: +([0-9]+)")) ||
        !std::regex_search(info, h, std::regex("Height: +([0-9]+)")) ||
        !std::regex_search(frame, f, std::regex("= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)")))
      return {};
    return {x - std::stoi(f[1]), y - std::stoi(f[3]), x + std::stoi(w[1]) + std::stoi(f[2]),
            y + std::stoi(h[1]) + std::stoi(f[4])};
  }

  void WriteSettings(int top, int left) {
    std::ofstream(ConfigFolder() + "/Quarvel.ini")
        << "[Tonmesh]\nWinTop=" << top << "\nWinLeft=" << left << "\nFrequency=440\n";
  }

  // A whole number stored under `key`, or nothing.
  std::optional<int> Stored(const std::string& key) {
    const std::string file = SettingsFile();
    std::smatch m;
    if (!std::regex_search(file, m, std::regex("(^|\n)" + key + "=(-?[0-9]+)\n"))) return std::nullopt;
    return std::stoi(m[2]);
  }

  std::string SettingsFile() { return FileText(ConfigFolder() + "/Quarvel.ini"); }

  // Once the program has ended and the sink has played on for a while: the
  // last 20 frames of sound before the silence are a fade's quiet tail, not
  // a wave cut off.
  testing::AssertionResult EndedInAFade() {
    if (!recorder->WaitForFrames(recorder->Frames() + 4410, 3s)) return testing::AssertionFailure() << "the sink stalled";
    const std::vector<std::int16_t> rec = recorder->Samples();
    std::size_t last = rec.size();
    while (last > 0 && rec[last - 1] == 0) --last;
    if (last < 2 * 200) return testing::AssertionFailure() << "no sound at all";
    for (std::size_t i = last - 2 * 20; i < last; ++i)
      if (rec[i] <= -4000 || rec[i] >= 4000)
        return testing::AssertionFailure() << "the tone stopped mid-wave: " << rec[i] << " at " << (last - i) / 2 << " frames from its end";
    return testing::AssertionSuccess();
  }

  std::unique_ptr<ChildProcess> program;
};

TEST_F(ProgramTest, PlaysEditsTogglesClosesAndComesBackWhereItWas) {
  const std::string w = StartProgram({"2000"});
  ASSERT_FALSE(w.empty()) << "no window appeared";
  EXPECT_TRUE(Sounds(2000)) << "the command line's 2000 Hz is not at the sink";
  EXPECT_TRUE(Shows(w, "#E0FFE0"));
  Screenshot(w, "sounding");

  Keys({"4", "4", "0"});  // digits at window level: the box takes them, output withdrawn
  EXPECT_TRUE(Shows(w, "#FFE0E0"));
  EXPECT_TRUE(FallsSilent());
  Screenshot(w, "editing");

  const std::size_t enterAt = recorder->Frames();
  Keys({"Return"});
  EXPECT_TRUE(Sounds(440, enterAt)) << "Enter did not start 440 Hz";
  EXPECT_TRUE(Shows(w, "#E0FFE0"));

  Keys({"alt+o"});
  EXPECT_TRUE(Shows(w, "#E0E0FF"));
  EXPECT_TRUE(FallsSilent());
  Screenshot(w, "standby");
  // The caret may blink in the Editing shot: a few pixels may differ.
  const long differing = PictureDifference();
  EXPECT_TRUE(differing >= 0 && differing <= 60)
      << differing << " pixels of the window's picture differ from " << TONMESH_PICTURE << "; if the window changed on "
      << "purpose, run this test with TONMESH_UPDATE_PICTURE=1 and commit the new picture";

  const auto before = ClientPosition(w);
  RunCommand({"xdotool", "windowmove", "--sync", w, "200", "150"});
  EXPECT_TRUE(WaitUntil([&] { return ClientPosition(w) != before; }, 3s)) << "the window did not move";
  const auto placed = ClientPosition(w);
  Keys({"Escape"});
  EXPECT_EQ(program->WaitForExit(3s), std::optional<int>(0));
  const std::string file = SettingsFile();
  EXPECT_NE(file.find("[Tonmesh]"), std::string::npos) << file;
  EXPECT_NE(file.find("WinTop="), std::string::npos) << file;
  EXPECT_NE(file.find("WinLeft="), std::string::npos) << file;
  EXPECT_NE(file.find("Frequency=440"), std::string::npos) << file;

  const std::string again = StartProgram({});
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(ClientPosition(again), placed);
  EXPECT_TRUE(Shows(again, "#E0E0FF"));  // no command line: output off
  EXPECT_TRUE(FallsSilent());
  Keys({"alt+F4"});  // the window manager's close takes the same path as Esc
  EXPECT_EQ(program->WaitForExit(3s), std::optional<int>(0));
  EXPECT_NE(SettingsFile().find("Frequency=440"), std::string::npos);
}

// --one-period: 1000 Hz loops its 44 frames nearest one period, as the
// program did before exact loops.
TEST_F(ProgramTest, TheOnePeriodOptionLoopsTheFramesNearestOnePeriod) {
  const std::string w = StartProgram({"--one-period", "1000"});
  ASSERT_FALSE(w.empty()) << "no window appeared";
  const std::vector<std::int16_t> loop = ToneFrames(1000);
  ASSERT_EQ(loop.size(), 2u * 44);
  EXPECT_TRUE(WaitUntil([&] { return FindRepeatedLoop(recorder->Samples(), loop, 200) >= 0; }, 3s))
      << "the 44-frame loop of 1000 Hz is not at the sink";
  EXPECT_FALSE(LoopsAtTheSink(1000)) << "the exact loop plays instead";
  Keys({"Escape"});
  EXPECT_EQ(program->WaitForExit(3s), std::optional<int>(0));
}

// A stored position past the screen's edges: the whole outer frame, caption
// and border included, comes to lie exactly on the edges it went past.
struct StoredPlace {
  const char* name;
  int top, left;
};

TEST_F(ProgramTest, AStoredPlaceOffTheScreenPutsTheOuterFrameOnItsEdges) {
  constexpr int kScreenWidth = 1024, kScreenHeight = 768;
  const StoredPlace places[] = {
      {"past the bottom right", 2000, 5000},
      {"past the top left", -300, -500},
      {"past the top right", -1, 5000},
      {"past the bottom left", 2000, -40},
  };
  for (const StoredPlace& place : places) {
    SCOPED_TRACE(place.name);
    WriteSettings(place.top, place.left);
    const std::string w = StartProgram({});
    ASSERT_FALSE(w.empty()) << "no window appeared";
    const Edges edges = OuterEdges(w);
    if (place.top < 0) { EXPECT_EQ(edges.top, 0); }
    if (place.top > kScreenHeight) { EXPECT_EQ(edges.bottom, kScreenHeight); }
    if (place.left < 0) { EXPECT_EQ(edges.left, 0); }
    if (place.left > kScreenWidth) { EXPECT_EQ(edges.right, kScreenWidth); }
    Keys({"Escape"});
    ASSERT_EQ(program->WaitForExit(3s), std::optional<int>(0));
    EXPECT_EQ(Stored("WinTop"), std::optional<int>(edges.top)) << "the frame's place is what is kept";
    EXPECT_EQ(Stored("WinLeft"), std::optional<int>(edges.left));
  }
}

TEST_F(ProgramTest, AStoredPlaceOnTheScreenIsWhereTheOuterFrameOpensAndIsKeptAsItIs) {
  WriteSettings(100, 200);
  const std::string w = StartProgram({});
  ASSERT_FALSE(w.empty()) << "no window appeared";
  const Edges edges = OuterEdges(w);
  EXPECT_EQ(edges.left, 200);
  EXPECT_EQ(edges.top, 100);
  Keys({"Escape"});
  ASSERT_EQ(program->WaitForExit(3s), std::optional<int>(0));
  EXPECT_EQ(Stored("WinTop"), std::optional<int>(100));
  EXPECT_EQ(Stored("WinLeft"), std::optional<int>(200));
}

// Digits typed as fast as xdotool can, from the toggle that has the focus on
// opening: the window hands them to the box, and Enter confirms the number.
TEST_F(ProgramTest, DigitsTypedQuicklyFromTheToggleAreKeptInTheirOrder) {
  const char* const numbers[] = {"5094",  "13315", "21522", "440",   "32767", "10",    "12345",
                                 "987",   "30000", "16384", "13579", "24680", "31313", "777",
                                 "1212",  "11025", "4410",  "20000", "2500",  "9871"};
  for (const char* number : numbers) {
    SCOPED_TRACE(number);
    const std::string w = StartProgram({});
    ASSERT_FALSE(w.empty()) << "no window appeared";
    // xdotool types "\n" as Linefeed, which is not Enter: Return is pressed as a key.
    RunCommand({"xdotool", "type", "--delay", "0", number});
    RunCommand({"xdotool", "key", "Return"});
    EXPECT_TRUE(Shows(w, "#E0E0FF")) << "Enter did not confirm the number";
    RunCommand({"xdotool", "key", "Escape"});
    ASSERT_EQ(program->WaitForExit(3s), std::optional<int>(0));
    EXPECT_EQ(Stored("Frequency"), std::optional<int>(std::stoi(number)));
  }
}

// However the program is asked to end, it ends as Esc ends it: the tone fades
// out at the sink rather than stopping mid-wave, and the frequency is stored.
struct Ending {
  const char* name;
  std::vector<std::string> keys;  // pressed in the window, or
  int signal;                     // sent to the process, or
  bool destroyWindow;             // the window destroyed by another client
};

TEST_F(ProgramTest, EveryEndingFadesTheToneAndStoresTheFrequency) {
  const Ending endings[] = {
      {"Esc", {"Escape"}, 0, false},
      {"the window manager's close", {"alt+F4"}, 0, false},
      {"SIGTERM", {}, SIGTERM, false},
      {"SIGHUP", {}, SIGHUP, false},
      {"SIGINT", {}, SIGINT, false},
      {"a destroyed window", {}, 0, true},
  };
  int hz = 1200;  // steps of 100 Hz: short exact loops, found at the sink soon
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    hz += 100;
    std::filesystem::remove(ConfigFolder() + "/Quarvel.ini");
    const std::string w = StartProgram({std::to_string(hz)});
    ASSERT_FALSE(w.empty()) << "no window appeared";
    ASSERT_TRUE(Sounds(hz)) << "the tone is not at the sink";
    if (!ending.keys.empty()) Keys(ending.keys);
    if (ending.signal != 0) kill(program->Pid(), ending.signal);
    if (ending.destroyWindow) RunCommand({"xdotool", "windowclose", w});
    EXPECT_EQ(program->WaitForExit(3s), std::optional<int>(0));
    EXPECT_TRUE(EndedInAFade());
    EXPECT_EQ(Stored("Frequency"), std::optional<int>(hz));
  }
}

// A level lowered with the keys is stored as it changes: a kill straight
// after, which runs no unload, brings it back no louder.
TEST_F(ProgramTest, ALevelLoweredAndThenAKillComesBackNoLouder) {
  ASSERT_FALSE(StartProgram({"1000"}).empty()) << "no window appeared";
  ASSERT_TRUE(Sounds(1000)) << "the tone is not at the sink";
  Keys({"shift+F5", "shift+F5", "shift+F5"});
  ASSERT_TRUE(WaitUntil([&] { return Stored("Level") == std::optional<int>(-30); }, 3s)) << SettingsFile();
  kill(program->Pid(), SIGKILL);
  ASSERT_EQ(program->WaitForExit(3s), std::optional<int>(128 + SIGKILL)) << "the kill is what ended it";

  const std::size_t from = recorder->Frames();
  ASSERT_FALSE(StartProgram({"1000"}).empty()) << "no window appeared";
  const auto quiet = std::make_unique<WaveRecord>();
  BuildExactWave(*quiet, kFramesPerSecond, 1000, 1000, ToneStyle{-30, ChannelMode::Quadrature, Waveform::Sine});
  const std::vector<std::int16_t> loop = FramesOf(*quiet);
  ASSERT_TRUE(WaitUntil([&] { return FindRepeatedLoop(recorder->Samples(), loop, RepeatsToHear(loop), static_cast<long>(from)) >= 0; }, 3s))
      << "the tone at -30 dB is not at the sink";
  const std::vector<std::int16_t> rec = recorder->Samples();
  const auto peak = *std::max_element(loop.begin(), loop.end());
  for (std::size_t i = 2 * from; i < rec.size(); ++i)
    ASSERT_LE(std::abs(rec[i]), peak) << "louder than the level left, " << (i / 2 - from) << " frames after the start";
}

// The X server goes away under the program: Qt ends the process, and the
// unload still fades the tone and stores what the program last knew.
TEST_F(ProgramTest, ALostDisplayStillFadesTheToneAndStoresTheFrequency) {
  const std::string w = StartProgram({"1357"});
  ASSERT_FALSE(w.empty()) << "no window appeared";
  ASSERT_TRUE(Sounds(1357)) << "the tone is not at the sink";
  desktop.reset();
  EXPECT_EQ(program->WaitForExit(3s), std::optional<int>(1)) << "a lost display is a failure";
  EXPECT_TRUE(EndedInAFade());
  EXPECT_EQ(Stored("Frequency"), std::optional<int>(1357));
}

TEST(ProgramCommandLine, HelpAndVersionPrintAndExitWithoutAWindow) {
  unsetenv("DISPLAY");
  EXPECT_NE(CommandOutput({TONMESH_BINARY, "--help"}).find("Usage: tonmesh [OPTION]... [FREQUENCY]"), std::string::npos);
  EXPECT_EQ(CommandOutput({TONMESH_BINARY, "--version"}), "Quarvel Tonmesh v" + ProgVer() + "\n");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  EXPECT_EQ(RunCommand({TONMESH_BINARY, "1000"}), 1) << "no display: a clear message and status 1";
}

}  // namespace
