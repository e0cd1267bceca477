// How the real program starts and ends with a normal settings file and with a
// large one (another program's section of MEGABYTES of key=value lines, some
// without "=", a comment, and ours at the very end), the two taken in turn,
// round after round, on one private Xvfb desktop with openbox and one private
// PulseAudio server, so the machine's load falls on both alike.
//
//   ending_figures PROGRAM [MEGABYTES [RUNS [FOLDER]]]     (200, 5, a new folder under /tmp)
//
// Each start plays a tone from the command line (a new frequency each time),
// and each run gives, as name=value:
//   start_ms      process start to the first window mapped on the screen;
//   gone_ms       Esc to the window's frame unmapped (an X event, not a poll);
//   no_stream_ms  Esc to the server answering that no playback stream is left
//                 (told of each stream's end by a libpulse subscription);
//   silent_ms     Esc to the end of the last non-zero frame the sink played,
//                 frames placed in time by the recorder's timing reports
//                 (tests/support/sink_origin.h);
//   exit_ms       Esc to the process reaped, and its peak RSS from wait4;
// and whether the tone sounded at the sink when Esc went, whether it ended in
// a fade, whether Frequency now holds the commanded value, and whether every
// byte outside [Tonmesh] is the original's. Esc is pressed through XTest, as
// xdotool does, so its moment is known to the microsecond. One start before
// the timed ones warms the file cache. The program's settings home is the
// folder's "config", where libpulse keeps a folder of its own too; that and
// the large file are removed at the end.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/sink_input_watch.h"
#include "engine/wave_image.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/desktop.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/screen_user.h"
#include "tests/support/sink_origin.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/statistics.h"
#include "tests/support/tone_frames.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr double kRate = kFramesPerSecond;

double MsBetween(Clock::time_point from, std::optional<Clock::time_point> to) {
  return to ? std::chrono::duration<double, std::milli>(*to - from).count() : NAN;
}

// ---- the settings files ------------------------------------------------------

const char* const kOurSection = "[Tonmesh]\nWinTop=100\nWinLeft=100\nFrequency=1000\n";

// The large file, written once and copied before each run: another program's
// section of `megabytes` million bytes, then ours. Gives the number of bytes
// before our section.
long WriteLargeFile(const std::string& path, long megabytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return -1;
  std::fputs("[OtherProgram]\n; kept by another program of the same maker\n", out);
  const long target = megabytes * 1000 * 1000;
  for (long i = 0; std::ftell(out) < target; ++i) {
    if (i % 1000 == 999)
      std::fprintf(out, "a line without an equals sign, number %ld\n", i);
    else if (i % 100000 == 50000)
      std::fprintf(out, "; a comment in the middle, at line %ld\n", i);
    else
      std::fprintf(out, "key%ld=value number %ld\n", i, i);
  }
  std::fputs("\n", out);
  const long before = std::ftell(out);
  std::fputs(kOurSection, out);
  return std::fclose(out) == 0 ? before : -1;
}

// Whether the first `bytes` bytes of the two files are the same.
bool SamePrefix(const std::string& a, const std::string& b, long bytes) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> bx(1 << 20), by(1 << 20);
  for (long left = bytes; left > 0;) {
    const long n = std::min<long>(left, static_cast<long>(bx.size()));
    if (!x.read(bx.data(), n) || !y.read(by.data(), n) ||
        std::memcmp(bx.data(), by.data(), static_cast<std::size_t>(n)) != 0)
      return false;
    left -= n;
  }
  return true;
}

// The file from byte `from` on, as text.
std::string TailFrom(const std::string& path, long from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(from);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- one start and end ---------------------------------------------------------------

struct Figures {
  double startMs = NAN, goneMs = NAN, noStreamMs = NAN, silentMs = NAN, exitMs = NAN, peakMb = NAN;
  int status = kNotEnded;
  bool toneAtEsc = false, faded = false, frequencySaved = false;
  std::optional<bool> otherIntact;  // nothing for a file with no other section
  std::string problem;
};

struct Setup {
  std::string program, folder, config, file, large;
  long otherBytes = -1;  // the large file's bytes before our section
};

// What the sink played: whether the tone sounded up to Esc, when the last
// non-zero frame ended, and whether the sound ended in a fade's quiet tail
// rather than cut off mid-wave.
void ReadSink(SinkRecorder& rec, int hz, double escWall, Figures& f) {
  const std::vector<std::int16_t> samples = rec.Samples();
  const double t0 = OriginNear(rec.Origins(), escWall);
  if (std::isnan(t0)) {
    f.problem = "no timing reports from the recorder";
    return;
  }
  const long escFrame = static_cast<long>(std::floor((escWall - t0) * kRate));
  const long found =
      FindRepeatedLoop(samples, ExactToneFrames(hz), 2, std::max(0L, escFrame - static_cast<long>(kRate / 2)));
  f.toneAtEsc = found >= 0 && found < escFrame;
  std::size_t last = samples.size();
  while (last > 0 && samples[last - 1] == 0) --last;
  if (last == 0) return;
  const long lastFrame = static_cast<long>((last - 1) / kChannels);
  f.silentMs = (t0 + static_cast<double>(lastFrame + 1) / kRate - escWall) * 1000;
  f.faded = last >= 2 * 20 &&
            std::all_of(samples.begin() + static_cast<long>(last - 2 * 20), samples.begin() + static_cast<long>(last),
                        [](std::int16_t v) { return v > -4000 && v < 4000; });
}

Figures RunOnce(const Setup& s, bool large, int hz, ScreenUser& x) {
  Figures f;
  if (large) {
    std::filesystem::copy_file(s.large, s.file, std::filesystem::copy_options::overwrite_existing);
  } else {
    std::ofstream(s.file, std::ios::binary | std::ios::trunc) << kOurSection;
  }
  SinkRecorder rec(10, true);
  SinkInputWatch streams;
  if (!rec.WaitForFrames(1, 10s) || !WaitUntil([&] { return streams.Count() >= 0; }, 10s, 5ms)) {
    f.problem = "the sound server does not answer";
    return f;
  }
  x.Drain();

  const auto start = Clock::now();
  ChildProcess app({s.program, std::to_string(hz)}, Launch{{{"XDG_CONFIG_HOME", s.config}}});
  const auto mapped = x.WaitForMap(app, 60s);
  if (!mapped) {
    f.problem = "no window mapped";
    return f;
  }
  f.startMs = MsBetween(start, mapped);

  // Outside the timing: the client window, made active so that Esc goes to it.
  const std::string id = VisibleWindowOf(app.Pid(), 10s);
  if (id.empty()) {
    f.problem = "no visible window of the program";
    return f;
  }
  const ScreenUser::WindowId client = std::stoul(id);
  RunCommand({"xdotool", "windowactivate", "--sync", std::to_string(client)});
  x.Follow(client);
  const std::vector<std::int16_t> tone = ExactToneFrames(hz);
  if (!WaitUntil([&] { return FindRepeatedLoop(rec.Samples(), tone, RepeatsToHear(tone)) >= 0 && streams.Count() > 0; }, 10s, 50ms)) {
    f.problem = "the tone never reached the sink";
    return f;
  }
  std::this_thread::sleep_for(500ms);  // the tone steady, the desktop idle

  const auto [esc, escWall] = x.PressKey("Escape");
  std::optional<Clock::time_point> exited;
  std::optional<int> status;
  while (!status && Clock::now() - esc < 60s) {
    x.Poll();
    status = app.WaitForExit(0ms);
    if (status) {
      exited = Clock::now();
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  if (!status) {
    app.Stop(SIGKILL);
    f.problem = "still running 60 s after Esc";
  }
  // Whatever was still on its way about the window and the stream.
  WaitUntil(
      [&] {
        x.Poll();
        return x.Gone() && streams.Count() == 0;
      },
      2s, 2ms);
  f.goneMs = MsBetween(esc, x.Gone());
  f.noStreamMs = streams.Count() == 0 ? MsBetween(esc, streams.EmptiedAt()) : NAN;
  f.exitMs = MsBetween(esc, exited);
  f.status = status.value_or(kNotEnded);
  f.peakMb = static_cast<double>(app.PeakResidentKb()) / 1024.0;

  rec.WaitForFrames(rec.Frames() + static_cast<std::size_t>(kRate * 0.4), 3s);  // the sink plays on a while
  rec.Stop();
  ReadSink(rec, hz, escWall, f);

  // What was saved.
  const long ours = large ? s.otherBytes : 0;
  if (large) f.otherIntact = SamePrefix(s.file, s.large, ours);
  const std::string section = TailFrom(s.file, ours);
  f.frequencySaved = section.rfind("[Tonmesh]\n", 0) == 0 &&
                     section.find("\nFrequency=" + std::to_string(hz) + "\n") != std::string::npos;
  return f;
}

// ---- figures over the runs -------------------------------------------------------------

std::vector<double> Of(const std::vector<Figures>& runs, double Figures::*field) {
  std::vector<double> v;
  for (const Figures& f : runs)
    if (!std::isnan(f.*field)) v.push_back(f.*field);
  return v;
}

template <typename Holds>
int Count(const std::vector<Figures>& runs, Holds holds) {
  return static_cast<int>(std::count_if(runs.begin(), runs.end(), holds));
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

void PrintRun(const char* name, int run, int hz, const Figures& f) {
  std::printf(
      "run=%d file=%s hz=%d start_ms=%.1f gone_ms=%.1f no_stream_ms=%.1f silent_ms=%.1f exit_ms=%.1f peak_rss_mb=%.1f "
      "status=%d tone_at_esc=%s faded=%s frequency_saved=%s other_intact=%s%s%s\n",
      run, name, hz, f.startMs, f.goneMs, f.noStreamMs, f.silentMs, f.exitMs, f.peakMb, f.status, YesNo(f.toneAtEsc),
      YesNo(f.faded), YesNo(f.frequencySaved), f.otherIntact ? YesNo(*f.otherIntact) : "n/a",
      f.problem.empty() ? "" : " problem=", f.problem.c_str());
  std::fflush(stdout);
}

struct Row {
  const char* label;
  const char* name;
  double Figures::*field;
};
const Row kRows[] = {
    {"start to window mapped", "start_ms", &Figures::startMs},
    {"Esc to window gone", "gone_ms", &Figures::goneMs},
    {"Esc to no stream of ours", "no_stream_ms", &Figures::noStreamMs},
    {"Esc to silent at the sink", "silent_ms", &Figures::silentMs},
    {"Esc to process exit", "exit_ms", &Figures::exitMs},
    {"peak RSS (MB)", "peak_rss_mb", &Figures::peakMb},
};

void Target(const char* text, double value, const char* op, double limit) {
  const bool met = !std::isnan(value) && (std::strcmp(op, "<") == 0 ? value < limit : value <= limit);
  std::printf("  %-4s %-52s (%.1f, target %s %.0f)\n", met ? "PASS" : "FAIL", text, value, op, limit);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return std::fprintf(stderr, "usage: ending_figures PROGRAM [MEGABYTES [RUNS [FOLDER]]]\n"), 2;
  Setup s;
  s.program = std::filesystem::absolute(argv[1]);
  const long megabytes = argc > 2 ? std::atol(argv[2]) : 200;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  if (argc > 4) {
    s.folder = argv[4];
    std::filesystem::create_directories(s.folder);
  } else {
    char pattern[] = "/tmp/tonmesh-ending-XXXXXX";
    s.folder = mkdtemp(pattern);
  }
  s.config = s.folder + "/config";
  std::filesystem::create_directories(s.config);
  s.file = s.config + "/Quarvel.ini";
  s.large = s.folder + "/large.ini";
  // The original, the copy the program reads, and the new file it writes beside it.
  const auto space = std::filesystem::space(s.folder).available;
  if (space < static_cast<std::uintmax_t>(megabytes) * 1000 * 1000 * 3 + (100 << 20)) {
    std::fprintf(stderr, "ending_figures: %s has %ju MB free, too little for three %ld MB files\n", s.folder.c_str(),
                 space / 1000000, megabytes);
    return 1;
  }

  PulseServer sound;  // sets HOME, XDG_RUNTIME_DIR and PULSE_SERVER for all that follows
  if (!sound.Start()) return std::fprintf(stderr, "ending_figures: PulseAudio did not start\n"), 1;
  Desktop desktop;
  if (!desktop.Problem().empty()) return std::fprintf(stderr, "ending_figures: %s\n", desktop.Problem().c_str()), 1;
  ScreenUser x;
  if (!x.Open()) return std::fprintf(stderr, "ending_figures: cannot open %s\n", desktop.Name().c_str()), 1;

  s.otherBytes = WriteLargeFile(s.large, megabytes);
  if (s.otherBytes < 0) return std::fprintf(stderr, "ending_figures: cannot write %s\n", s.large.c_str()), 1;
  std::printf("program=%s large_file_bytes=%ju other_section_bytes=%ld runs=%d\n", s.program.c_str(),
              std::filesystem::file_size(s.large), s.otherBytes, runs);

  // Each run its own frequency, so that the stored one shows the run saved;
  // steps of 10 Hz keep the exact loops short (at most 4410 frames).
  int hz = 440;
  RunOnce(s, false, hz, x);  // warms the file cache
  hz += 10;
  std::vector<Figures> normal, large;
  for (int i = 1; i <= runs; ++i) {
    normal.push_back(RunOnce(s, false, hz, x));
    PrintRun("normal", i, hz, normal.back());
    hz += 10;
    large.push_back(RunOnce(s, true, hz, x));
    PrintRun("large", i, hz, large.back());
    hz += 10;
  }
  std::error_code ignored;
  std::filesystem::remove_all(s.config, ignored);
  std::filesystem::remove(s.large, ignored);
  if (argc <= 4) std::filesystem::remove(s.folder, ignored);

  std::printf("\nMedians of %d runs each (slowest in brackets); the large file is %ld MB\n", runs, megabytes);
  std::printf("  %-28s %18s %18s %8s\n", "", "normal file", "large file", "ratio");
  for (const Row& r : kRows) {
    const auto a = Of(normal, r.field), b = Of(large, r.field);
    std::printf("  %-28s %9.1f (%6.1f) %9.1f (%6.1f) %8.2f\n", r.label, Median(a), Max(a), Median(b), Max(b),
                Median(b) / Median(a));
  }
  const auto intact = [](const Figures& f) { return f.otherIntact.value_or(false); };
  const auto saved = [](const Figures& f) { return f.frequencySaved; };
  const auto tone = [](const Figures& f) { return f.toneAtEsc; };
  const auto faded = [](const Figures& f) { return f.faded; };
  const auto clean = [](const Figures& f) { return f.status == 0 && f.problem.empty(); };
  std::printf("  %-28s %18s %11d of %d\n", "other section intact", "n/a", Count(large, intact), runs);
  std::printf("  %-28s %13d of %d %11d of %d\n", "Frequency saved", Count(normal, saved), runs, Count(large, saved),
              runs);
  std::printf("  %-28s %13d of %d %11d of %d\n", "tone at the sink at Esc", Count(normal, tone), runs,
              Count(large, tone), runs);
  std::printf("  %-28s %13d of %d %11d of %d\n", "ended in a fade", Count(normal, faded), runs, Count(large, faded),
              runs);
  std::printf("  %-28s %13d of %d %11d of %d\n", "exit status 0", Count(normal, clean), runs, Count(large, clean),
              runs);
  std::printf("\n");
  for (const Row& r : kRows)
    std::printf("normal_%s=%.1f large_%s=%.1f ", r.name, Median(Of(normal, r.field)), r.name,
                Median(Of(large, r.field)));
  std::printf("large_other_intact=%d frequency_saved=%d\n\n", Count(large, intact),
              Count(normal, saved) + Count(large, saved));

  std::printf("Targets (medians; the slowest run is above)\n");
  Target("large file: Esc to no stream of ours, ms", Median(Of(large, &Figures::noStreamMs)), "<=", 300);
  Target("large file: Esc to window gone, ms", Median(Of(large, &Figures::goneMs)), "<=", 300);
  Target("large file: Esc to process exit, ms", Median(Of(large, &Figures::exitMs)), "<=", 10000);
  Target("large file: peak RSS of the largest run, MB", Max(Of(large, &Figures::peakMb)), "<", 800);
  Target("normal file: Esc to silent at the sink, ms", Median(Of(normal, &Figures::silentMs)), "<=", 100);
  Target("normal file: Esc to window gone, ms", Median(Of(normal, &Figures::goneMs)), "<=", 100);
  Target("large file: runs whose other section changed", runs - Count(large, intact), "<=", 0);
  Target("runs whose Frequency was not saved", 2 * runs - Count(normal, saved) - Count(large, saved), "<=", 0);
  return 0;
}
