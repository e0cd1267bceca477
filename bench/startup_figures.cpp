// Times a program from process start to its window being mapped on the
// current display (wall clock, and the CPU time its threads used by then),
// and reports the peak resident memory of those runs. With more than one run,
// one start before the timed ones warms the file cache. Prints name=value.
//   startup_figures RUNS PROGRAM [ARGS...]
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {
// CPU time of all the process's threads so far, in ms: steadier than the wall
// clock on a shared machine.
double CpuMs(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream stat(tasks + "/" + e->d_name + "/schedstat");
      double run = 0;
      if (stat >> run) ns += run;
    }
    closedir(dir);
  }
  return ns / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return std::fprintf(stderr, "usage: startup_figures RUNS PROGRAM [ARGS...]\n"), 2;
  const int runs = std::atoi(argv[1]);
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) return std::fprintf(stderr, "startup_figures: no display\n"), 1;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x);

  std::vector<double> ms, cpu;
  long peakKb = 0;
  for (int i = runs > 1 ? -1 : 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ChildProcess program(std::vector<std::string>(argv + 2, argv + argc));
    // The first window mapped on the screen after the start: the program's,
    // or the frame the window manager puts around it.
    bool mapped = false;
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    for (int waited = 0; !mapped && waited < 1000; ++waited) {  // 10 s at most
      while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
        mapped = mapped || (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(e);
      }
      if (!mapped && (poll(&fd, 1, 10) < 0 || program.WaitForExit(std::chrono::milliseconds(0)) ||
                      xcb_connection_has_error(x)))
        break;
    }
    if (!mapped) {
      program.Stop(SIGKILL);
      return std::fprintf(stderr, "startup_figures: %s mapped no window\n", argv[2]), 1;
    }
    if (i >= 0) {
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      cpu.push_back(CpuMs(program.Pid()));
    }
    usleep(300000);
    program.Stop();
    if (i >= 0) peakKb = std::max(peakKb, program.PeakResidentKb());
    usleep(200000);
    while (xcb_generic_event_t* e = xcb_poll_for_event(x)) std::free(e);  // the unmapping of this run
  }
  std::sort(ms.begin(), ms.end());
  std::printf("mapped_median_ms=%.1f fastest_ms=%.1f slowest_ms=%.1f starts=%d peak_rss_mb=%.1f cpu_to_mapped_ms=%.1f\n",
              ms[ms.size() / 2], ms.front(), ms.back(), runs, static_cast<double>(peakKb) / 1024.0, Median(cpu));
  xcb_disconnect(x);
  return 0;
}
