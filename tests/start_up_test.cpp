// Start-up, the caption, the stored settings and the unload, on the real
// window (offscreen) with a real settings file in a private folder.
#include "startup/start_up.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "panel/form.h"
#include "platform/system/screen.h"
#include "startup/prog_ver.h"
#include "tests/support/event_loop.h"
#include "tests/support/process_ending.h"
#include "tests/support/recording_tones.h"
#include "tests/support/temp_config.h"

namespace {

class StartUpTest : public testing::Test {
 protected:
  // Destroys the window here, while the fixture's other members still exist; its unload callback
  // holds `this` and writes into `state`.
  void TearDown() override { panel.reset(); }
  // Builds a fresh window over the settings file and runs its load. An empty `ini` leaves the file
  // as it stands, so a later Start reads back what the last unload wrote; tests that want an empty
  // Tonmesh section pass "[x]\n" instead. Each call replaces the previous window, so a reference
  // from an earlier Start must not be used after the next one.
  Form1& Start(const std::string& ini, const std::string& commandLine, const StyleRequest& request = {},
               const std::optional<SweepPlan>& sweep = std::nullopt) {
    // The header is added here, so case strings hold only the section's lines; "[x]\n" yields
    // "[Tonmesh]\n[x]\n", where nothing sits under Tonmesh.
    if (!ini.empty()) config.Write("[Tonmesh]\n" + ini);
    // Cleared so that nothing a previous load or unload put in the state reaches this load.
    state = {};
    // The unload path goes through the real Form_Unload with the fixture's state, so closing the
    // form writes the settings file and reports a status that EndingStatus can catch.
    panel = std::make_unique<Form1>(
        tones, [this](Form1& f, int status) { Form_Unload(f, state, status); });
    Form_Load(*panel, state, commandLine, request, sweep);
    return *panel;
  }

  CatchProcessEnding ending;
  // The private settings file: Write replaces its whole text, Read returns it and File gives its
  // path.
  TempConfig config;
  // Records each call the window makes on the tone engine as a string, plus the last style. Take
  // hands back the calls since the last Take, which the per-case checks below rely on.
  RecordingTones tones;
  StartUpState state;
  std::unique_ptr<Form1> panel;
};

TEST_F(StartUpTest, FirstRunPlacesTheWindowAt32ShowsTheCaptionAnd1000InStandby) {
  Form1& f = Start("", "");
  EXPECT_EQ(f.form.Left(), 32);
  EXPECT_EQ(f.form.Top(), 32);
  EXPECT_EQ(f.form.Caption(), "Quarvel Tonmesh v" + ProgVer());
  EXPECT_EQ(f.tFreq.Text(), "1000");
  EXPECT_EQ(f.hsHz.Value(), 1000);
  EXPECT_EQ(f.ckOut.Value(), 0);
  EXPECT_EQ(f.PicFreq.BackColour(), Standby.displayBack);
  EXPECT_TRUE(f.Timer1.Enabled());
  EXPECT_EQ(tones.Take(), (std::vector<std::string>{"stop"}));
  EXPECT_EQ(state.SettingsApp, "Quarvel");
  EXPECT_EQ(state.SettingsSection, "Tonmesh");
  // 1440 twips to the inch over 96 pixels gives 15 twips per pixel.
  EXPECT_FLOAT_EQ(state.PixelTwipsX, 1440.0f / 96);
}

// One frequency case: `text` is what both the box and the scroll bar must show, and `toggle` is
// the output toggle's value, 1 when the command line started the tone.
struct Begin {
  const char* name;
  const char* storedFrequency;  // nullptr: no entry
  const char* commandLine;
  const char* text;
  int toggle;
};

TEST_F(StartUpTest, StoredAndCommandLineFrequencies) {
  // Stored values are clamped into 10..32767, while command-line values must lie strictly inside
  // that range, else the stored one stays and nothing plays. Halves round to even: 440.5 gives
  // 440, 441.5 gives 442.
  const Begin cases[] = {
      {"stored below the range is raised", "5", "", "10", 0},
      {"stored above the range is lowered", "99999", "", "32767", 0},
      {"stored text that is no number reads as 0", "abc", "", "10", 0},
      {"stored half rounds to even, down", "440.5", "", "440", 0},
      {"stored half rounds to even, up", "441.5", "", "442", 0},
      {"stored huge number", "1e20", "", "32767", 0},
      {"stored huge negative number", "-1e20", "", "10", 0},
      {"command line plays at once", nullptr, "2000", "2000", 1},
      {"command line at the bottom end is refused", "500", "10", "500", 0},
      {"command line at the top end is refused", "500", "32767", "500", 0},
      {"command line just above the bottom", nullptr, "11", "11", 1},
      {"command line just below the top", nullptr, "32766", "32766", 1},
      {"command line with an exponent", nullptr, "1e4", "10000", 1},
      {"command line with a unit after the number", nullptr, "440 Hz", "440", 1},
      {"two arguments join into one number", "500", "440 880", "500", 0},
      {"command line half rounds to even, down", nullptr, "440.5", "440", 1},
      {"command line half rounds to even, up", nullptr, "441.5", "442", 1},
      {"command line beyond a double", "500", "1e400", "500", 0},
      {"command line that is no number", "500", "abc", "500", 0},
  };
  for (const Begin& c : cases) {
    SCOPED_TRACE(c.name);
    // A null stored frequency still writes a file, with an empty Tonmesh section, so that the
    // previous case's file is not read again.
    Form1& f = Start(c.storedFrequency ? std::string("Frequency=") + c.storedFrequency + "\n" : "[x]\n", c.commandLine);
    EXPECT_EQ(f.tFreq.Text(), c.text);
    // The scroll bar's value, written as text, must match the box exactly.
    EXPECT_EQ(std::to_string(f.hsHz.Value()), c.text);
    EXPECT_EQ(f.ckOut.Value(), c.toggle);
    EXPECT_EQ(f.PicFreq.BackColour(), c.toggle ? Sounding.displayBack : Standby.displayBack);
    const auto calls = tones.Take();
    if (c.toggle) {  // started by the toggle's switch and again by the last step
      const std::string play = std::string("play ") + c.text;
      EXPECT_EQ(calls, (std::vector<std::string>{"stop", play, "stop", play}));
    } else {
      EXPECT_EQ(calls, (std::vector<std::string>{"stop"}));
    }
  }
}

// The screen height in pixels is its height in twips over twips per pixel, e.g. 16200 / 15 = 1080.
TEST_F(StartUpTest, AStoredPositionIsPulledInsideTheScreen) {
  const ScreenMetrics screen = PrimaryScreenMetrics();
  const int screenHeight = static_cast<int>(screen.heightTwips / screen.twipsPerPixelY);
  // A negative top is pulled to 0; an unreadable left falls back to the first-run default of 32.
  Form1& f = Start("WinTop=-40\nWinLeft=abc\n", "");
  EXPECT_EQ(f.form.Top(), 0);
  EXPECT_EQ(f.form.Left(), 32);
  // A far-off top puts the window's bottom edge on the screen's bottom edge.
  Form1& g = Start("WinTop=99999\nWinLeft=1e20\n", "");
  EXPECT_EQ(g.form.Top() + g.form.OuterHeight(), screenHeight);
  EXPECT_GT(g.form.Left(), 0);
  Form1& h = Start("WinTop=100\nWinLeft=200\n", "");
  EXPECT_EQ(h.form.Top(), 100);
  EXPECT_EQ(h.form.Left(), 200);
}

TEST_F(StartUpTest, TheUnloadStoresPositionAndFrequencyAndEndsTheProcess) {
  // Pairs of the text typed into the box and the text the unload must store: out-of-range text is
  // stored as typed, and an empty box is stored as 0.
  const std::pair<const char*, const char*> boxes[] = {{"99999", "99999"}, {"", "0"}, {"440", "440"}};
  for (auto [box, stored] : boxes) {
    Form1& f = Start("WinTop=100\nWinLeft=200\n", "");
    f.tFreq.SetText(box);
    f.form.Show();
    // Drops the load's calls, so only the unload's are checked.
    tones.Take();
    // Closing the form runs the unload; EndingStatus returns the status the process would have
    // ended with, 0 for a save that succeeded.
    EXPECT_EQ(EndingStatus([&] { f.form.Close(); }), 0);
    // Gone from the screen and silent before the file is written.
    EXPECT_FALSE(f.form.Widget()->isVisible());
    EXPECT_EQ(tones.Take(), (std::vector<std::string>{"finish"}));
    EXPECT_FALSE(f.Timer1.Enabled()) << "nothing may start the tone again";
    const std::string file = config.Read();
    EXPECT_NE(file.find("WinTop=100\n"), std::string::npos) << file;
    EXPECT_NE(file.find("WinLeft=200\n"), std::string::npos) << file;
    EXPECT_NE(file.find(std::string("Frequency=") + stored + "\n"), std::string::npos) << file;
  }
  // ... and the next start reads it back.
  Form1& f = Start("", "");
  EXPECT_EQ(f.tFreq.Text(), "440");
  EXPECT_EQ(f.form.Top(), 100);
}

// The garbled file loads as the first-run defaults. Then a folder is put where the file goes, so
// the unload's save cannot succeed.
TEST_F(StartUpTest, AGarbledFileReadsAsMissingAndAnUnwritableStoreEndsWithStatus1) {
  config.Write("\x01\x02 not an ini file [[[ \n====\n");
  Form1& f = Start("", "");
  EXPECT_EQ(f.tFreq.Text(), "1000");
  EXPECT_EQ(f.form.Top(), 32);
  std::filesystem::remove(config.File());
  std::filesystem::create_directory(config.File());  // a folder where the file should be
  EXPECT_EQ(EndingStatus([&] { f.form.Close(); }), 1) << "a save that failed is not a success";
  EXPECT_TRUE(std::filesystem::is_directory(config.File())) << "what stood there is left alone";
}

struct StoredStyle {
  const char* name;
  std::string ini;
  StyleRequest request;
  ToneStyle style;
};

TEST_F(StartUpTest, TheStoredStyleReadsWithDefaultsForWhatIsMissingOrGarbledAndTheCommandLineWins) {
  using CM = ChannelMode;
  using WF = Waveform;
  // Levels run from -60 to 0 dB: above is 0, below is -60, and between whole numbers the quieter
  // one wins, so -20.5 gives -21. A line of 70000 characters inside the section keeps every key
  // from that line on, the level included, from being read.
  const StoredStyle cases[] = {
      {"nothing stored", "", {}, {0, CM::Quadrature, WF::Sine}},
      {"all three", "Level=-20\nChannels=left\nWaveform=square\n", {}, {-20, CM::LeftOnly, WF::Square}},
      {"quoted, as QSettings may write", "Level=\"-6\"\nChannels=\"in-phase\"\n", {}, {-6, CM::InPhase, WF::Sine}},
      {"the lowest level", "Level=-60\nChannels=right\nWaveform=sawtooth\n", {}, {-60, CM::RightOnly, WF::Sawtooth}},
      {"above the range is full level", "Level=12\nWaveform=triangle\n", {}, {0, CM::Quadrature, WF::Triangle}},
      {"white noise", "Waveform=white\n", {}, {0, CM::Quadrature, WF::White}},
      {"pink noise, quoted", "Level=-18\nWaveform=\"pink\"\n", {}, {-18, CM::Quadrature, WF::Pink}},
      {"band noise in phase", "Channels=in-phase\nWaveform=band\n", {}, {0, CM::InPhase, WF::Band}},
      {"noise is no waveform's name", "Waveform=noise\n", {}, {0, CM::Quadrature, WF::Sine}},
      {"below the range is the lowest", "Level=-100\n", {}, {-60, CM::Quadrature, WF::Sine}},
      {"far below the range", "Level=-99999999999999999999999\n", {}, {-60, CM::Quadrature, WF::Sine}},
      {"between two levels, the quieter", "Level=-20.5\n", {}, {-21, CM::Quadrature, WF::Sine}},
      // A level there but unreadable is the quietest: never louder than the
      // user may have left it. Garbled channels or waveform are the default.
      {"a level that is no number", "Level=loud\nChannels=both\nWaveform=Square\n", {}, {-60, CM::Quadrature, WF::Sine}},
      {"a number with more after it", "Level=-20dB\n", {}, {-60, CM::Quadrature, WF::Sine}},
      {"an exponent past the doubles", "Level=-1e400\n", {}, {-60, CM::Quadrature, WF::Sine}},
      {"an empty level", "Level=\n", {}, {-60, CM::Quadrature, WF::Sine}},
      {"a line of the section past the bound", "Level=-30 ;" + std::string(70'000, 'x') + "\nChannels=left\n", {},
       {-60, CM::LeftOnly, WF::Sine}},
      {"a line past the bound, and the level after it", "x=" + std::string(70'000, 'x') + "\nLevel=-3\n", {},
       {-60, CM::Quadrature, WF::Sine}},
      {"a long line in another section", "Level=-3\n[Other]\nx=" + std::string(70'000, 'x') + "\n", {},
       {-3, CM::Quadrature, WF::Sine}},
      {"the command line over what is stored",
       "Level=-20\nChannels=left\nWaveform=square\n",
       {-40, CM::InPhase, WF::Triangle},
       {-40, CM::InPhase, WF::Triangle}},
      {"the command line's level alone", "Level=-20\nChannels=left\n", {-3, {}, {}}, {-3, CM::LeftOnly, WF::Sine}},
  };
  for (const StoredStyle& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty case still writes "[x]\n" so the previous case's stored style is not read again.
    Form1& f = Start(!c.ini.empty() ? c.ini : "[x]\n", "", c.request);
    EXPECT_EQ(f.Style, c.style);
    EXPECT_EQ(tones.style, c.style) << "the engine plays what the window shows";
    // A fresh recorder for each case, so one case's style cannot satisfy the next.
    tones = RecordingTones{};
  }
}

TEST_F(StartUpTest, AToneStartedByTheCommandLinePlaysInTheStoredStyleFromItsFirstFrame) {
  Start("Level=-30\nWaveform=square\n", "440");
  // The style call comes before the first play, so the tone starts in the stored style.
  EXPECT_EQ(tones.Take(), (std::vector<std::string>{"style -30 dB quadrature square", "stop", "play 440", "stop",
                                                    "play 440"}));
}

// The tone a command line starts before the window is built is the one the
// window then starts, the same frequency in the same style, so that the
// second start changes nothing at the sink; where the window would not
// sound, none starts.
TEST_F(StartUpTest, TheToneStartedBeforeTheWindowIsTheOneItsLoadStarts) {
  struct Early {
    const char* name;
    std::string ini;
    const char* commandLine;
    StyleRequest request;
  };
  const Early cases[] = {
      {"the stored style", "Level=-30\nChannels=left\nWaveform=square\n", "440", {}},
      {"the command line's style", "Level=-30\n", "2000.4", {-6, ChannelMode::InPhase, Waveform::Pink}},
      {"an unreadable level is the lowest", "Level=loud\n", "1000", {}},
      {"a section cut short", "Level=-3 ;" + std::string(70'000, 'x') + "\n", "1000", {}},
      {"the one-period loop keeps the stored waveform", "Waveform=triangle\n", "997", {{}, {}, Waveform::Square, true}},
      {"at the top end nothing starts", "Level=-30\n", "32767", {}},
      {"no number, nothing", "", "loud", {}},
  };
  for (const Early& c : cases) {
    SCOPED_TRACE(c.name);
    config.Write("[Tonmesh]\n" + c.ini);
    // A separate recorder for the tone started before any window exists, compared with what the
    // window's load then sends.
    RecordingTones early;
    const bool started = StartCommandedTone(early, c.commandLine, c.request);
    Form1& f = Start("", c.commandLine, c.request);
    const std::vector<std::string> loaded = tones.Take();
    // The early start must happen exactly when the window's load turns the toggle on; refused or
    // unreadable command lines start neither.
    EXPECT_EQ(started, f.ckOut.Value() == 1);
    if (!started) {
      EXPECT_TRUE(early.calls.empty());
      continue;
    }
    EXPECT_EQ(early.style, tones.style);
    // Only the last call is compared, as the load makes extra stop/play calls.
    EXPECT_EQ(early.calls.back(), loaded.back());
  }
}

TEST_F(StartUpTest, TheUnloadStoresTheStyleAndLeavesAFileWithoutOneAsItWasAtTheDefaults) {
  // At the defaults a file that never held the style gets no line of it.
  Form1& plain = Start("Frequency=440\n", "");
  EXPECT_EQ(EndingStatus([&] { plain.form.Close(); }), 0);
  // A file that held no style gets no style lines when the style is still at its defaults.
  EXPECT_EQ(config.Read().find("Level="), std::string::npos) << config.Read();
  EXPECT_EQ(config.Read().find("Channels="), std::string::npos) << config.Read();
  EXPECT_EQ(config.Read().find("Waveform="), std::string::npos) << config.Read();

  // Loads over the file the previous unload left, which still holds Frequency=440.
  Form1& styled = Start("", "");
  styled.SetStyle({-20, ChannelMode::RightOnly, Waveform::Triangle});
  EXPECT_EQ(EndingStatus([&] { styled.form.Close(); }), 0);
  std::string file = config.Read();
  for (const char* line : {"Level=-20\n", "Channels=right\n", "Waveform=triangle\n", "Frequency=440\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;
  EXPECT_EQ(Start("", "").Style, (ToneStyle{-20, ChannelMode::RightOnly, Waveform::Triangle}));

  // The noises are stored by their names as the tones are.
  for (const Waveform noise : {Waveform::White, Waveform::Pink, Waveform::Band}) {
    // `panel` is the window from the last Start, which has just read the stored style back.
    panel->SetStyle({-20, ChannelMode::RightOnly, noise});
    EXPECT_EQ(EndingStatus([&] { panel->form.Close(); }), 0);
    const std::string line = "Waveform=" + std::string(NameOf(noise)) + "\n";
    EXPECT_NE(config.Read().find(line), std::string::npos) << line << " in " << config.Read();
    EXPECT_EQ(Start("", "").Style, (ToneStyle{-20, ChannelMode::RightOnly, noise}));
  }

  // Back at the defaults, the stored style is overwritten with them.
  panel->SetStyle({});
  EXPECT_EQ(EndingStatus([&] { panel->form.Close(); }), 0);
  file = config.Read();
  for (const char* line : {"Level=0\n", "Channels=quadrature\n", "Waveform=sine\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;
}

// Some editors begin the file with a UTF-8 byte order mark, which QSettings
// skips: the section after it is ours, read and rewritten in its place.
TEST_F(StartUpTest, AByteOrderMarkIsSkippedAndTheSectionAfterItKeptOnce) {
  config.Write("\xEF\xBB\xBF[Tonmesh]\nLevel=-30\nFrequency=440\n");
  Form1& f = Start("", "");
  EXPECT_EQ(f.Style.levelDb, -30);
  EXPECT_EQ(f.tFreq.Text(), "440");
  EXPECT_EQ(EndingStatus([&] { f.form.Close(); }), 0);
  const std::string file = config.Read();
  // A prefix check: the file must still begin with the mark followed by the section header.
  EXPECT_EQ(file.rfind("\xEF\xBB\xBF[Tonmesh]\n", 0), 0u) << file;
  // The search starts past the mark and the first header's opening bracket, so any hit is a second
  // Tonmesh section.
  EXPECT_EQ(file.find("[Tonmesh]", 4), std::string::npos) << "the section twice: " << file;
}

// Whatever ends the program later, the style the user chose is in the file
// soon after the change: a lower level at once, any other change once a
// second has passed without another.
TEST_F(StartUpTest, TheStyleIsStoredAsItChangesALowerLevelAtOnce) {
  // Reads the file again on every call, so each check sees what has been stored so far.
  auto stored = [this](const std::string& line) { return config.Read().find(line) != std::string::npos; };
  Form1& f = Start("Level=-10\n", "");
  // From -10 down to -20: a lower level is stored without waiting.
  f.StepLevel(-10);
  EXPECT_TRUE(stored("Level=-20\n")) << config.Read();
  // -20 up to -15 is louder, so its store waits, as does the channel step from quadrature to
  // in-phase.
  f.StepLevel(+5);
  f.StepChannels(+1);
  EXPECT_TRUE(stored("Level=-20\n")) << "a louder level waits for the burst to end: " << config.Read();
  // Runs the event loop until the delayed store lands; it carries the channel change with it.
  ASSERT_TRUE(RunEventsUntil([&] { return stored("Level=-15\n"); }, 3000)) << config.Read();
  EXPECT_TRUE(stored("Channels=in-phase\n")) << config.Read();
  EXPECT_FALSE(stored("Frequency=")) << "only the style is stored before the unload";

  // A burst ends in one store with its last style, and a lower level within
  // it is stored at once with everything before it.
  f.StepWaveform(+1);
  // From sine the waveform steps to square and stays pending; the drop from -15 to -16 then stores
  // both at once.
  f.StepLevel(-1);
  EXPECT_TRUE(stored("Level=-16\n") && stored("Waveform=square\n")) << config.Read();
}

// --one-period plays a sine whatever the waveform: the window says so, and
// the waveform the user chose before stays stored as it was.
TEST_F(StartUpTest, TheOnePeriodLoopShowsTheSineAndKeepsTheStoredWaveform) {
  // The request asks for square, but the one-period loop shows and plays a sine, and the stored
  // triangle is left as it was.
  StyleRequest request{{}, ChannelMode::LeftOnly, Waveform::Square};
  request.onePeriod = true;
  Form1& f = Start("Waveform=triangle\n", "1000", request);
  EXPECT_EQ(f.lStyle.Caption(), "left only");
  EXPECT_EQ(f.form.Widget()->accessibleDescription().toStdString(), "Level 0 dB, channels left only, waveform sine");
  f.StepWaveform(+1);
  EXPECT_EQ(f.lStyle.Caption(), "left only") << "no other waveform to step to";
  EXPECT_EQ(EndingStatus([&] { f.form.Close(); }), 0);
  EXPECT_NE(config.Read().find("Waveform=triangle\n"), std::string::npos) << config.Read();
}

// The last sweep: read key by key, a garbled one as its default; none when
// the file holds none of its keys.
TEST_F(StartUpTest, TheStoredSweepReadsWithDefaultsForWhatIsMissingOrGarbled) {
  using SS = SweepScale;
  using SR = SweepRepeat;
  // A file with none of the sweep keys gives no sweep; a single key gives the other keys'
  // defaults, e.g. SweepSteps=3 gives 20:20000:10, log, once, 3 steps. Values that cannot be read
  // give SweepPlan{}.
  const std::pair<std::string, std::optional<SweepPlan>> cases[] = {
      {"Frequency=440\n", std::nullopt},
      {"Sweep=100:50:0.5\nSweepScale=linear\nSweepRepeat=updown\nSweepSteps=12\n",
       SweepPlan{100, 50, 0.5, SS::Linear, SR::UpDown, 12}},
      {"Sweep=\"30:3000:600\"\nSweepRepeat=loop\n", SweepPlan{30, 3000, 600, SS::Log, SR::Loop, 0}},
      {"SweepSteps=3\n", SweepPlan{20, 20000, 10, SS::Log, SR::Once, 3}},
      {"Sweep=9:3000:1\nSweepScale=exp\nSweepRepeat=twice\nSweepSteps=97\n", SweepPlan{}},
      {"Sweep=30:3000\nSweepSteps=-1\n", SweepPlan{}},
      {"Sweep=\n", SweepPlan{}},
  };
  for (const auto& [ini, sweep] : cases) {
    SCOPED_TRACE(ini);
    Form1& f = Start(ini, "");
    EXPECT_EQ(f.LastSweep, sweep);
    EXPECT_FALSE(f.Sweeping()) << "a start never sweeps unless asked to";
    EXPECT_EQ(f.ckOut.Value(), 0);
  }
}

TEST_F(StartUpTest, ASweepAskedForStartsAtOnceInTheStoredStyleAndIsStoredAsTheLast) {
  const SweepPlan asked{200, 100, 2, SweepScale::Linear, SweepRepeat::Loop, 0};
  // The asked-for sweep wins over both the stored sweep and the command line's 440, and the box
  // shows its start frequency, 200.
  Form1& f = Start("Level=-30\nSweep=20:20000:10\n", "440", {}, asked);
  EXPECT_TRUE(f.Sweeping());
  EXPECT_EQ(f.ckOut.Value(), 1);
  EXPECT_EQ(f.tFreq.Text(), "200");
  EXPECT_EQ(tones.Take(), (std::vector<std::string>{"style -30 dB quadrature sine", "stop", "sweep 200:100:2 linear loop"}));
  EXPECT_EQ(f.LastSweep, asked);
  EXPECT_EQ(EndingStatus([&] { f.form.Close(); }), 0);
  const std::string file = config.Read();
  for (const char* line : {"Sweep=200:100:2\n", "SweepScale=linear\n", "SweepRepeat=loop\n", "SweepSteps=0\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;
  // Starting again over the file the unload wrote reads the same plan back.
  EXPECT_EQ(Start("", "").LastSweep, asked);

  // A file that never held a sweep gains no line of one.
  config.Write("[Tonmesh]\nFrequency=440\n");
  Form1& plain = Start("", "");
  EXPECT_EQ(EndingStatus([&] { plain.form.Close(); }), 0);
  EXPECT_EQ(config.Read().find("Sweep"), std::string::npos) << config.Read();
}

TEST(ProgVer, JoinsMajorTwoDigitMinorAndARevisionLetter) {
  // Major and minor are joined with the minor as two digits; revisions 1 to 26 add a letter from a
  // to z and 0 adds none. The last three pairs fix the texts for revisions outside that range.
  const std::pair<VersionNumbers, std::string> cases[] = {
      {{0, 1, 0}, "0.01"},  {{2, 10, 1}, "2.10a"}, {{1, 5, 0}, "1.05"},     {{1, 123, 26}, "1.23z"},
      {{0, 1, 9999}, "0.01\u00DF"}, {{0, 1, 32}, "0.01\u20AC"}, {{0, 1, 200}, "0.01"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(ProgVer(v), text) << v.major << ' ' << v.minor << ' ' << v.revision;
  // This build's text follows the project's version.
  EXPECT_EQ(ProgVer(), ProgVer({TONMESH_VERSION_MAJOR, TONMESH_VERSION_MINOR, TONMESH_VERSION_PATCH}));
}

}  // namespace
