// The program's figures in one run, each against an anchor measured in the
// same run on the same private desktop and sound servers the tests use
// (tests/support: Desktop, SoundServer):
//   - wake-ups (voluntary + involuntary context switches) and CPU per thread
//     in Standby after a plain start, in Standby after a tone was switched
//     off, while a steady 1000 Hz tone sounds, while a continuous sweep runs
//     (the display following it) and on the steady tone F9 leaves when it
//     stops the sweep; against a bare Qt 6 window
//     and `speaker-test -D pulse -t sine -f 1000`, with the sound server's
//     share over the same windows;
//   - click on +100/-100 to the first frame of the new loop at the sink, and
//     click on ON to the fade-out and to silence, on PulseAudio and on
//     PipeWire, placed in time by a recorder with a long (1000 ms) and with a
//     short (10 ms) block (bench/sink_probe);
//   - breaks in the recorded loop and server-side underruns in 60 s with both
//     cores busy;
//   - start to window mapped (median of 10) and peak resident memory, against
//     the bare Qt window.
//
//   figures [--causes | --sound] PROGRAM       (bench/figures.sh builds and runs it)
//
// --sound measures only the steady tone against speaker-test, the sweep
// and the clicks to the sink on both servers. --causes adds where the start-up time and
// memory go: the bare window with one of the program's costs added at a time,
// and the program with one of them taken away (folders hidden in a private
// mount namespace; needs root), each started in turn, round after round, so
// the machine's load falls on all alike. FIGURES_SECONDS (10) is each CPU and
// wake-up window, FIGURES_BUSY_SECONDS (60) the run with both cores busy,
// FIGURES_CAUSE_ROUNDS (12) the rounds of --causes. SINK_PROBE_LOOPS reaches
// bench/sink_probe. The other tools are taken from beside this one.
//
// Every figure is printed as name=value as it is taken; the table and the
// targets follow at the end.
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bench_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop.h"
#include "tests/support/own_threads.h"
#include "tests/support/pulse_server.h"
#include "tests/support/screen_user.h"
#include "tests/support/statistics.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// ---- the figures, by name -------------------------------------------------------

std::map<std::string, std::string> figures;

void Record(const std::string& name, const std::string& value) {
  figures[name] = value;
  std::printf("%s=%s\n", name.c_str(), value.c_str());
  std::fflush(stdout);
}

// A figure's value; nan, and a word on stderr, when there is none.
std::string Text(const std::string& name) {
  const auto it = figures.find(name);
  if (it != figures.end()) return it->second;
  std::fprintf(stderr, "figures: no %s\n", name.c_str());
  return "nan";
}
double Value(const std::string& name) { return std::strtod(Text(name).c_str(), nullptr); }

// name=value words of a tool's output; the last of a name wins.
std::map<std::string, std::string> NamedValues(const std::string& out) {
  std::map<std::string, std::string> values;
  std::istringstream words(out);
  for (std::string w; words >> w;)
    if (const auto eq = w.find('='); eq != std::string::npos) values[w.substr(0, eq)] = w.substr(eq + 1);
  return values;
}

// Runs a bench tool and records what it prints under `run`_.
void RunTool(const std::string& run, const std::vector<std::string>& argv) {
  const Outcome o = RunProgram(argv, {{}, Stream::Captured(), Stream::Captured()});
  std::fputs(o.err.c_str(), stderr);
  for (const auto& [name, value] : NamedValues(o.out)) Record(run + "_" + name, value);
}

// ---- per-thread counters ----------------------------------------------------------

using Snapshot = std::map<std::string, ThreadUse>;  // by /proc/PID/task/TID

Snapshot Take(const std::vector<pid_t>& pids) {
  Snapshot s;
  std::error_code ignored;
  for (pid_t pid : pids)
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored))
      s[task.path()] = UseOf(task.path());
  return s;
}

// Wake-ups per second and CPU percent of one core, per thread name and in all.
struct Rates {
  std::map<std::string, std::pair<double, double>> byName;
  double wakeups = 0, cpu = 0;
};

Rates Between(const Snapshot& a, const Snapshot& b, double seconds) {
  Rates r;
  for (const auto& [task, t] : b) {
    const auto before = a.find(task);
    const double w = (t.switches - (before == a.end() ? 0 : before->second.switches)) / seconds;
    const double c = 100 * (t.cpuSeconds - (before == a.end() ? 0 : before->second.cpuSeconds)) / seconds;
    r.byName[t.name].first += w;
    r.byName[t.name].second += c;
    r.wakeups += w;
    r.cpu += c;
  }
  return r;
}

struct Bench {
  fs::path tools;
  std::string program;
  bool whole = true, causes = false;
  double seconds = 10;
  int busySeconds = 60;
  std::unique_ptr<SoundServer> sound;
  std::map<std::string, Rates> threads;  // each state's, for the table

  // Samples the processes and the sound server over `seconds`, as `state`.
  void Measure(const std::string& state, const std::vector<pid_t>& pids) {
    const Snapshot a = Take(pids), sa = Take({sound->Pid()});
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Snapshot b = Take(pids), sb = Take({sound->Pid()});
    const Rates proc = Between(a, b, seconds), server = Between(sa, sb, seconds);
    threads[state] = proc;
    Record(state + "_wakeups_per_s", Format("%.2f", proc.wakeups));
    Record(state + "_cpu_percent", Format("%.4f", proc.cpu));
    Record(state + "_server_wakeups_per_s", Format("%.2f", server.wakeups));
    Record(state + "_server_cpu_percent", Format("%.4f", server.cpu));
  }

  // Starts a program, lets it settle, measures it as `state` and stops it.
  void MeasureRun(const std::string& state, bool window, const std::vector<std::string>& argv) {
    ChildProcess p(argv);
    if (window) VisibleWindowOf(p.Pid(), 10s);
    std::this_thread::sleep_for(2s);
    Measure(state, {p.Pid()});
  }

  // Clicks the running program's controls on the current server, with the
  // recorder's long and short blocks.
  void Clicks(const std::string& server, ScreenUser& user, const std::string& window) {
    const auto origin = user.RootPosition(std::stoul(window));
    const int x = origin.first, y = origin.second;  // clang 14 cannot capture a structured binding
    const auto layout = NamedValues(RunProgram({(tools / "../tests/support/panel_layout").string()}).out);
    auto at = [&](const char* control) {  // as panel/form.h names it; cHzUp2: the third up button
      const std::string xy = layout.count(control) != 0 ? layout.at(control) : "0,0";
      return std::vector<std::string>{std::to_string(x + std::stoi(xy)),
                                      std::to_string(y + std::stoi(xy.substr(xy.find(',') + 1)))};
    };
    const auto up = at("cHzUp2"), down = at("cHzDn2"), on = at("ckOut");
    const std::string probe = (tools / "sink_probe").string();
    for (const char* block : {"1000", "10"}) {
      const std::string suffix = server + "_" + block;
      RunTool("step_" + suffix, {probe, "step", up[0], up[1], down[0], down[1], "1000", "1100", block, "20"});
      RunTool("toggle_" + suffix, {probe, "toggle", on[0], on[1], "1000", block, "20"});
    }
  }

};

// Start to the first window mapped: median of `runs` (one more first warms the
// file cache when there are several), fastest and slowest, the CPU of all
// threads by then, and peak memory; NAN when no window was mapped.
struct StartFigures {
  double medianMs = NAN, fastestMs = NAN, slowestMs = NAN, cpuMs = NAN, peakMb = NAN;
};

StartFigures Starts(ScreenUser& user, const std::vector<std::string>& argv, int runs) {
  std::vector<double> ms, cpu;
  long peakKb = 0;
  for (int i = runs > 1 ? -1 : 0; i < runs; ++i) {
    user.Drain();
    const auto start = ScreenUser::Clock::now();
    ChildProcess p(argv);
    const auto mapped = user.WaitForMap(p, 10s);
    if (!mapped) {
      std::fprintf(stderr, "figures: %s mapped no window\n", argv.back().c_str());
      return {};
    }
    if (i >= 0) {
      ms.push_back(std::chrono::duration<double, std::milli>(*mapped - start).count());
      cpu.push_back(p.CpuMsSoFar());
    }
    std::this_thread::sleep_for(300ms);
    p.Stop();
    if (i >= 0) peakKb = std::max(peakKb, p.PeakResidentKb());
    std::this_thread::sleep_for(200ms);
  }
  return {Median(ms), Percentile(ms, 0), Max(ms), Median(cpu), static_cast<double>(peakKb) / 1024.0};
}

void RecordStarts(const std::string& run, const StartFigures& f) {
  Record(run + "_mapped_median_ms", Format("%.1f", f.medianMs));
  Record(run + "_fastest_ms", Format("%.1f", f.fastestMs));
  Record(run + "_slowest_ms", Format("%.1f", f.slowestMs));
  Record(run + "_peak_rss_mb", Format("%.1f", f.peakMb));
  Record(run + "_cpu_to_mapped_ms", Format("%.1f", f.cpuMs));
}

int Underruns(const std::string& log) {
  static const std::regex underrun("(Actual|Implicit) underrun of 'Tone'");
  std::ifstream in(log);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += std::regex_search(line, underrun) ? 1 : 0;
  return n;
}

std::string Ratio(double a, double b) { return b == 0 ? "inf" : Format("%.2f", a / b); }

// A continuous sweep up and down over ten minutes, measured while it runs and
// on the steady tone F9 then leaves; its own settings folder, so nothing of
// the user's is stored.
void SweepAndAfter(Bench& b, ScreenUser& user, const fs::path& work) {
  ChildProcess app({"env", "XDG_CONFIG_HOME=" + (work / "sweep-config").string(), b.program, "--sweep",
                    "20:20000:600", "--sweep-repeat", "updown"});
  const std::string window = VisibleWindowOf(app.Pid(), 10s);
  if (window.empty()) return;
  std::this_thread::sleep_for(2s);
  b.Measure("sweep", {app.Pid()});
  RunCommand({"xdotool", "windowactivate", "--sync", window});
  user.PressKey("F9");
  std::this_thread::sleep_for(2s);
  b.Measure("tone_after_sweep", {app.Pid()});
}

// ---- the report ---------------------------------------------------------------------

void Row(const Bench& b, const char* label, const std::string& state) {
  std::printf("  %-50s wake-ups %8.2f /s   CPU %8.4f %%   server: %7.2f /s %7.4f %%\n", label,
              Value(state + "_wakeups_per_s"), Value(state + "_cpu_percent"), Value(state + "_server_wakeups_per_s"),
              Value(state + "_server_cpu_percent"));
  std::vector<std::pair<std::string, std::pair<double, double>>> rows(b.threads.at(state).byName.begin(),
                                                                      b.threads.at(state).byName.end());
  std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.second.first > y.second.first; });
  for (const auto& [name, r] : rows)
    if (r.first > 0 || r.second > 0) std::printf("        %-18s %8.2f /s %9.4f %%\n", name.c_str(), r.first, r.second);
}

void LatencyReport(const std::string& server, const char* label) {
  for (const char* block : {"1000", "10"}) {
    const std::string step = "step_" + server + "_" + block + "_", toggle = "toggle_" + server + "_" + block + "_";
    const int b = std::atoi(block);
    std::printf(
        "  %s, recorder block %4d ms: click->new loop median %6.2f ms max %6.2f ms (%s of 20; fade done: median %6.2f "
        "ms; fades cut short: %s)\n",
        label, b, Value(step + "change_begins_median_ms"), Value(step + "change_begins_max_ms"),
        Text(step + "change_begins_found").c_str(), Value(step + "new_loop_exact_median_ms"),
        Text(step + "fades_cut_short").c_str());
    std::printf(
        "  %s, recorder block %4d ms: click->stop: fade-out median %6.2f ms max %6.2f ms, silence median %6.2f ms max "
        "%6.2f ms (%s of 10; fades cut short: %s)\n",
        label, b, Value(toggle + "stop_fade_begins_median_ms"), Value(toggle + "stop_fade_begins_max_ms"),
        Value(toggle + "stop_silent_median_ms"), Value(toggle + "stop_silent_max_ms"),
        Text(toggle + "stop_silent_found").c_str(), Text(toggle + "fades_cut_short").c_str());
    std::printf(
        "  %s, recorder block %4d ms: click->start median %6.2f ms max %6.2f ms; time alignment: 90th less 50th "
        "percentile %s ms, origin moved by %s ms\n",
        label, b, Value(toggle + "start_begins_median_ms"), Value(toggle + "start_begins_max_ms"),
        Text(step + "alignment_spread_ms").c_str(), Text(step + "origin_moved_ms").c_str());
  }
}

void Target(const std::string& text, const std::string& value, const char* op, double limit) {
  const double v = std::strtod(value.c_str(), nullptr);
  const bool number = !value.empty() && value != "nan" && value != "-nan";
  const bool met = number && (op[0] == '<' ? v <= limit : v == limit);
  std::printf("  %-4s %-62s (%s, target %s %g)\n", met ? "PASS" : "FAIL", text.c_str(), value.c_str(), op, limit);
}

// ---- where start-up goes ---------------------------------------------------------

const char* const kCauses[] = {
    "bare Qt window",
    "  + libpulse linked (LD_PRELOAD)",
    "  + a line of text (font database)",
    "  + text in a fonts-wine font",
    "Tonmesh (through the hiding wrapper)",
    "  - fonts-wine hidden",
    "Tonmesh, settings file present",
    "Tonmesh 1000 (sound connects at start)",
};

void Causes(Bench& b, ScreenUser& user, const fs::path& work) {
  const std::string empty = (work / "empty").string(), withFile = (work / "config-with-file").string();
  fs::create_directories(empty);
  fs::create_directories(withFile);
  std::ofstream(withFile + "/Quarvel.ini") << "[Tonmesh]\nWinTop=100\nWinLeft=100\nFrequency=440\n";
  // hide DIR... -- PROGRAM: PROGRAM sees each DIR as the empty folder.
  auto hide = [&](std::vector<std::string> dirs) {
    std::vector<std::string> argv{"unshare", "-m", "sh", "-c",
                                  "set -e; while [ \"$1\" != -- ]; do mount --bind \"$0\" \"$1\"; shift; done; shift; "
                                  "exec \"$@\"",
                                  empty};
    argv.insert(argv.end(), dirs.begin(), dirs.end());
    argv.insert(argv.end(), {"--", b.program});
    return argv;
  };
  const std::string bare = (b.tools / "bare_window").string();
  const std::vector<std::vector<std::string>> causes = {  // as kCauses names them
      {bare},
      {"env", "LD_PRELOAD=libpulse.so.0", bare},
      {bare, "--label"},
      {bare, "--wine-fonts", "--label"},
      hide({empty}),
      hide({"/usr/share/wine/fonts"}),
      {"env", "XDG_CONFIG_HOME=" + withFile, b.program},
      {b.program, "1000"},
  };
  const char* roundsText = std::getenv("FIGURES_CAUSE_ROUNDS");
  const int rounds = roundsText != nullptr ? std::atoi(roundsText) : 12;
  std::vector<std::vector<double>> wall(causes.size()), cpu(causes.size()), rss(causes.size());
  for (int round = 0; round < rounds; ++round)
    for (std::size_t i = 0; i < causes.size(); ++i) {
      const StartFigures f = Starts(user, causes[i], 1);
      wall[i].push_back(f.medianMs);
      cpu[i].push_back(f.cpuMs);
      rss[i].push_back(f.peakMb);
    }
  Record("cause_rounds", std::to_string(rounds));
  for (std::size_t i = 0; i < causes.size(); ++i) {
    Record("cause_" + std::to_string(i) + "_mapped_ms", Format("%.1f", Median(wall[i])));
    Record("cause_" + std::to_string(i) + "_cpu_ms", Format("%.1f", Median(cpu[i])));
    Record("cause_" + std::to_string(i) + "_peak_rss_mb", Format("%.1f", Max(rss[i])));
  }
}

void CausesReport() {
  const int rounds = std::atoi(Text("cause_rounds").c_str());
  std::printf("Where start-up goes: medians of %d starts each, taken in turn; CPU is all threads' time until the "
              "window is mapped\n", rounds);
  double baseCpu = 0, baseRss = 0;
  for (std::size_t i = 0; i < std::size(kCauses); ++i) {
    const std::string name = "cause_" + std::to_string(i);
    const double w = Value(name + "_mapped_ms"), c = Value(name + "_cpu_ms"), r = Value(name + "_peak_rss_mb");
    if (i == 0 || i == 4) baseCpu = c, baseRss = r;
    std::printf("  %-40s mapped %6.1f ms  CPU %6.1f ms (%+6.1f)  peak RSS %5.1f MB (%+5.1f)\n", kCauses[i], w, c,
                c - baseCpu, r, r - baseRss);
  }
  std::printf("  (differences against the bare window for its rows, against Tonmesh through the wrapper for Tonmesh's)\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  Bench b;
  int arg = 1;
  if (arg < argc && std::string(argv[arg]) == "--causes") b.causes = true, ++arg;
  else if (arg < argc && std::string(argv[arg]) == "--sound") b.whole = false, ++arg;
  if (arg + 1 != argc) return std::fprintf(stderr, "usage: figures [--causes | --sound] PROGRAM\n"), 2;
  b.program = fs::absolute(argv[arg]);
  b.tools = fs::read_symlink("/proc/self/exe").parent_path();
  if (const char* s = std::getenv("FIGURES_SECONDS")) b.seconds = std::atof(s);
  if (const char* s = std::getenv("FIGURES_BUSY_SECONDS")) b.busySeconds = std::atoi(s);

  const fs::path work = BenchFolder("figures");

  utsname machine{};
  uname(&machine);
  std::string date = CommandOutput({"date", "-u", "+%F %T UTC"});
  std::printf("Tonmesh figures for %s\nmachine: %u cores, %s; %s\n", b.program.c_str(),
              std::thread::hardware_concurrency(), machine.release, date.substr(0, date.find('\n')).c_str());
  const std::string log = (work / "pulse.log").string();
  b.sound = std::make_unique<SoundServer>(ServerKind::PulseAudio);
  b.sound->LogTo(log);
  if (!b.sound->Start()) return std::fprintf(stderr, "figures: PulseAudio did not start\n"), 1;
  Desktop desktop;
  if (!desktop.Problem().empty()) return std::fprintf(stderr, "figures: %s\n", desktop.Problem().c_str()), 1;
  ScreenUser user;
  if (!user.Open()) return std::fprintf(stderr, "figures: cannot open %s\n", desktop.Name().c_str()), 1;
  const std::string bare = (b.tools / "bare_window").string();

  // Anchors, then the program in Standby.
  if (b.whole) b.MeasureRun("bare", true, {bare});
  b.Measure("idle_server", {});  // the server with no client at all
  b.MeasureRun("speaker", false,
               {"speaker-test", "-D", "pulse", "-t", "sine", "-f", "1000", "-r", "44100", "-c", "2", "-F", "S16_LE"});
  if (b.whole) b.MeasureRun("standby_plain", true, {b.program});

  // The steady tone, then Standby after switching it off, the clicks and the
  // busy cores, on PulseAudio.
  int underruns = 0;
  {
    ChildProcess app({b.program, "1000"});
    const std::string window = VisibleWindowOf(app.Pid(), 10s);
    if (window.empty()) return std::fprintf(stderr, "figures: the program shows no window\n"), 1;
    std::this_thread::sleep_for(2s);
    b.Measure("tone", {app.Pid()});
    if (b.whole) {
      RunCommand({"xdotool", "windowactivate", "--sync", window});
      user.PressKey("o");
      std::this_thread::sleep_for(2s);
      b.Measure("standby_after_tone", {app.Pid()});
      user.PressKey("o");  // the tone again
      std::this_thread::sleep_for(1s);
    }
    b.Clicks("pulse", user, window);
    if (b.whole) {
      const int before = Underruns(log);
      RunTool("busy", {(b.tools / "sink_probe").string(), "steady", "1000", std::to_string(b.busySeconds), "1000", "2"});
      underruns = Underruns(log) - before;
      Record("busy_underruns", std::to_string(underruns));
    }
  }
  SweepAndAfter(b, user, work);
  if (b.whole) {
    RecordStarts("start_bare", Starts(user, {bare}, 10));
    RecordStarts("start_app", Starts(user, {b.program}, 10));
  }
  if (b.causes) Causes(b, user, work);

  // The clicks on PipeWire.
  b.sound.reset();
  b.sound = std::make_unique<SoundServer>(ServerKind::PipeWire);
  if (!b.sound->Start()) {
    std::fprintf(stderr, "figures: PipeWire did not start\n");
  } else {
    ChildProcess app({b.program, "1000"});
    const std::string window = VisibleWindowOf(app.Pid(), 10s);
    std::this_thread::sleep_for(2s);
    if (!window.empty()) b.Clicks("pipewire", user, window);
  }
  b.sound.reset();

  // ---- the table --------------------------------------------------------------
  std::printf("\n");
  std::printf(
      "Wake-ups (voluntary + involuntary switches) and CPU of one core over %g s, per process and per thread name;\n"
      "the PulseAudio server's own over the same %g s\n", b.seconds, b.seconds);
  if (b.whole) Row(b, "bare Qt 6 window", "bare");
  Row(b, "speaker-test -t sine -f 1000 (44100 Hz stereo)", "speaker");
  if (b.whole) Row(b, "Tonmesh, Standby after a plain start", "standby_plain");
  if (b.whole) Row(b, "Tonmesh, Standby after the tone was switched off", "standby_after_tone");
  Row(b, "Tonmesh, steady 1000 Hz tone", "tone");
  Row(b, "Tonmesh, sweeping 20 to 20000 Hz and back", "sweep");
  Row(b, "Tonmesh, steady tone after F9 stopped the sweep", "tone_after_sweep");
  std::printf("  %-50s%41sserver: %7.2f /s %7.4f %%\n\n", "sound server, no client", "",
              Value("idle_server_server_wakeups_per_s"), Value("idle_server_server_cpu_percent"));
  std::printf("Click to the sink (median and max of 20 clicks; the first frame that leaves the old loop, where the new "
              "one fades in)\n");
  LatencyReport("pulse", "PulseAudio");
  LatencyReport("pipewire", "PipeWire  ");
  std::printf("\n");
  if (b.whole) {
    std::printf("%d s of the 1000 Hz tone with both cores busy (PulseAudio): %d underruns in the server log, %s breaks "
                "in the recorded loop (%s s recorded)\n\n",
                b.busySeconds, underruns, Text("busy_glitches").c_str(), Text("busy_seconds").c_str());
    for (const auto& [label, run] : {std::pair{"bare Qt 6 window", "start_bare"}, std::pair{"Tonmesh", "start_app"}})
      std::printf("  %-22s start to window mapped: median %6.1f ms (fastest %6.1f, slowest %6.1f)   peak RSS %6.1f MB\n",
                  label, Value(std::string(run) + "_mapped_median_ms"), Value(std::string(run) + "_fastest_ms"),
                  Value(std::string(run) + "_slowest_ms"), Value(std::string(run) + "_peak_rss_mb"));
    std::printf("\n");
  }
  if (b.causes) CausesReport();

  std::printf("Targets\n");
  if (b.whole)
    for (const std::string state : {"standby_plain", "standby_after_tone"}) {
      Target("Standby (" + state + "): whole-process wake-ups/s", Text(state + "_wakeups_per_s"), "<=", 2);
      Target("Standby (" + state + "): CPU %", Text(state + "_cpu_percent"), "<=", 0.05);
    }
  Target("steady tone: wake-ups vs speaker-test (x)", Ratio(Value("tone_wakeups_per_s"), Value("speaker_wakeups_per_s")),
         "<=", 1.5);
  Target("steady tone after a sweep: wake-ups vs before it (x)",
         Ratio(Value("tone_after_sweep_wakeups_per_s"), Value("tone_wakeups_per_s")), "<=", 1.2);
  Target("steady tone: CPU vs speaker-test (x)", Ratio(Value("tone_cpu_percent"), Value("speaker_cpu_percent")), "<=", 2);
  Target("steady tone: server CPU for our stream vs speaker-test's (x)",
         Ratio(Value("tone_server_cpu_percent"), Value("speaker_server_cpu_percent")), "<=", 2);
  for (const std::string block : {"1000", "10"}) {
    Target("PulseAudio click->new loop median ms (block " + block + " ms; aim 10)",
           Text("step_pulse_" + block + "_change_begins_median_ms"), "<=", 14);
    Target("PulseAudio click->new loop max ms (block " + block + " ms)",
           Text("step_pulse_" + block + "_change_begins_max_ms"), "<=", 20);
    Target("PipeWire click->new loop median ms (block " + block + " ms)",
           Text("step_pipewire_" + block + "_change_begins_median_ms"), "<=", 24);
  }
  if (b.whole) {
    const std::string busy = std::to_string(b.busySeconds);
    Target("underruns in " + busy + " s, both cores busy (server log)", std::to_string(underruns), "==", 0);
    Target("breaks in the recorded loop in " + busy + " s, both cores busy", Text("busy_glitches"), "==", 0);
    Target("start to window mapped vs bare Qt (x)",
           Ratio(Value("start_app_mapped_median_ms"), Value("start_bare_mapped_median_ms")), "<=", 1.2);
    Target("peak RSS vs bare Qt (x)", Ratio(Value("start_app_peak_rss_mb"), Value("start_bare_peak_rss_mb")), "<=",
           1.15);
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
