// Starting the sound service's audio thread is all or nothing: a step that
// fails releases what the steps before it made, and the next tone starts
// afresh. The service runs on the real libpulse through a table that counts
// what is made and freed and makes one chosen call fail.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/sweep.h"
#include "platform/sound/pulse_library.h"
#include "platform/sound/pulse_sound_service.h"
#include "tests/support/loop_match.h"
#include "tests/support/own_threads.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/skipping.h"
#include "tests/support/tone_frames.h"

namespace {

using namespace std::chrono_literals;
constexpr std::uint32_t kLoopFlags = SND_ASYNC | SND_MEMORY | SND_LOOP;

// The calls of a start that can fail.
enum class Step { EventFd, MainloopNew, IoNew, TimeNew, ProplistNew, ProplistSets, MainloopStart, Count };

struct Fault {
  const char* name;
  Step step;
  int nth;  // the call of that kind that fails, from 1
};

// What the counting table saw; atomic, as a started audio thread calls
// through the table too.
struct Ledger {
  std::array<std::atomic<int>, static_cast<std::size_t>(Step::Count)> calls{};
  std::atomic<Step> failing{Step::Count};
  std::atomic<int> failingNth{0};
  std::atomic<bool> failed{false};
  std::atomic<int> mainloopsMade{0}, mainloopsFreed{0};
  std::atomic<int> proplistsMade{0}, proplistsFreed{0};
  std::atomic<int> ioEventsMade{0}, ioEventsFreed{0};
  std::atomic<int> timeEventsMade{0}, timeEventsFreed{0};
  std::atomic<int> locks{0};

  void Reset() {
    for (auto& c : calls) c = 0;
    failing = Step::Count;
    failed = false;
    for (auto* n : {&mainloopsMade, &mainloopsFreed, &proplistsMade, &proplistsFreed, &ioEventsMade, &ioEventsFreed,
                    &timeEventsMade, &timeEventsFreed, &locks})
      *n = 0;
  }
};
Ledger ledger;
const PulseLibrary* real = nullptr;

// Counts the call; true when it is the one to fail.
bool Fails(Step step) {
  const int nth = ++ledger.calls[static_cast<std::size_t>(step)];
  if (ledger.failing.load() != step || ledger.failingNth.load() != nth) return false;
  ledger.failed = true;
  return true;
}

// io_new and time_new are not entries of the table but of the mainloop's
// api, which libpulse hands out: the counting get_api hands out a copy in
// which they, and the frees, are counted. The constructors pass libpulse
// its own api, which it checks; everything else in the copy is libpulse's.
// A context is given libpulse's own api too: its parts compare the api they
// were made with to the one the mainloop calls them with.
pa_mainloop_api* realApi = nullptr;
pa_mainloop_api countingApi;

pa_io_event* IoNew(pa_mainloop_api*, int fd, pa_io_event_flags_t events, pa_io_event_cb_t cb, void* userdata) {
  if (Fails(Step::IoNew)) return nullptr;
  ++ledger.ioEventsMade;
  return realApi->io_new(realApi, fd, events, cb, userdata);
}
void IoFree(pa_io_event* e) {
  ++ledger.ioEventsFreed;
  realApi->io_free(e);
}
pa_time_event* TimeNew(pa_mainloop_api*, const timeval* tv, pa_time_event_cb_t cb, void* userdata) {
  if (Fails(Step::TimeNew)) return nullptr;
  ++ledger.timeEventsMade;
  return realApi->time_new(realApi, tv, cb, userdata);
}
void TimeFree(pa_time_event* e) {
  ++ledger.timeEventsFreed;
  realApi->time_free(e);
}
pa_context* ContextNew(pa_mainloop_api*, const char* name, const pa_proplist* properties) {
  return real->context_new_with_proplist(realApi, name, properties);
}

pa_mainloop_api* GetApi(pa_threaded_mainloop* m) {
  realApi = real->threaded_mainloop_get_api(m);
  countingApi = *realApi;
  countingApi.io_new = IoNew;
  countingApi.io_free = IoFree;
  countingApi.time_new = TimeNew;
  countingApi.time_free = TimeFree;
  return &countingApi;
}

pa_threaded_mainloop* MainloopNew() {
  if (Fails(Step::MainloopNew)) return nullptr;
  ++ledger.mainloopsMade;
  return real->threaded_mainloop_new();
}
void MainloopFree(pa_threaded_mainloop* m) {
  ++ledger.mainloopsFreed;
  real->threaded_mainloop_free(m);
}
// The mainloop runs its callbacks with its lock held without this entry, so
// every call of it comes from another thread.
void MainloopLock(pa_threaded_mainloop* m) {
  ++ledger.locks;
  real->threaded_mainloop_lock(m);
}
int MainloopStart(pa_threaded_mainloop* m) { return Fails(Step::MainloopStart) ? -1 : real->threaded_mainloop_start(m); }
pa_proplist* ProplistNew() {
  if (Fails(Step::ProplistNew)) return nullptr;
  ++ledger.proplistsMade;
  return real->proplist_new();
}
void ProplistFree(pa_proplist* p) {
  ++ledger.proplistsFreed;
  real->proplist_free(p);
}
int ProplistSets(pa_proplist* p, const char* key, const char* value) {
  return Fails(Step::ProplistSets) ? -1 : real->proplist_sets(p, key, value);
}

// The service's source of libpulse in these tests: the real one, counted.
const PulseLibrary* CountingPulse() {
  static PulseLibrary counting = [] {
    PulseLibrary table = *real;
    table.threaded_mainloop_new = MainloopNew;
    table.threaded_mainloop_free = MainloopFree;
    table.threaded_mainloop_get_api = GetApi;
    table.threaded_mainloop_start = MainloopStart;
    table.threaded_mainloop_lock = MainloopLock;
    table.proplist_new = ProplistNew;
    table.proplist_free = ProplistFree;
    table.proplist_sets = ProplistSets;
    table.context_new_with_proplist = ContextNew;
    return table;
  }();
  return &counting;
}

// The lowest descriptor number that is free: a limit there leaves no room for a new one.
int LowestFreeFd() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(fd);
  return fd;
}

// A fault in place for its lifetime. The eventfd comes from the system, not
// libpulse: it fails when the process may open no more descriptors.
class Injected {
 public:
  explicit Injected(const Fault& fault) : step_(fault.step) {
    for (auto& c : ledger.calls) c = 0;
    ledger.failed = false;
    if (step_ == Step::EventFd) {
      getrlimit(RLIMIT_NOFILE, &saved_);
      rlimit tight = saved_;
      tight.rlim_cur = static_cast<rlim_t>(LowestFreeFd());
      setrlimit(RLIMIT_NOFILE, &tight);
      const int probe = eventfd(0, EFD_CLOEXEC);
      fdLimited_ = probe < 0;
      if (probe >= 0) close(probe);
    } else {
      ledger.failingNth = fault.nth;
      ledger.failing = fault.step;
    }
  }
  ~Injected() {
    if (step_ == Step::EventFd) setrlimit(RLIMIT_NOFILE, &saved_);
    ledger.failing = Step::Count;
  }
  // Whether the start failed at this step: for the eventfd, the limit held
  // and no mainloop was tried.
  bool FailedHere() const {
    if (step_ == Step::EventFd) return fdLimited_ && ledger.calls[static_cast<std::size_t>(Step::MainloopNew)] == 0;
    return ledger.failed.load();
  }

 private:
  Step step_;
  rlimit saved_{};
  bool fdLimited_ = false;
};

int OpenFds() {
  int n = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') ++n;
  closedir(dir);
  return n;
}

bool AudioThreadRuns() { return !ThreadsNamed("tonmesh-audio").empty(); }

// The thread names itself once it runs, a moment after it is started.
bool AudioThreadAppears() {
  for (int i = 0; i < 100 && !AudioThreadRuns(); ++i) std::this_thread::sleep_for(10ms);
  return AudioThreadRuns();
}

// Everything made through the table is freed, the descriptors are as they
// were and no audio thread runs.
void ExpectNothingLeft(int fdsBefore) {
  EXPECT_EQ(ledger.mainloopsFreed, ledger.mainloopsMade) << "mainloops";
  EXPECT_EQ(ledger.proplistsFreed, ledger.proplistsMade) << "property lists";
  EXPECT_EQ(ledger.ioEventsFreed, ledger.ioEventsMade) << "io events";
  EXPECT_EQ(ledger.timeEventsFreed, ledger.timeEventsMade) << "time events";
  EXPECT_EQ(OpenFds(), fdsBefore) << "file descriptors";
  EXPECT_FALSE(AudioThreadRuns());
}

// A service on the counting table, its counts from nothing.
class CountedStart : public testing::Test {
 protected:
  void SetUp() override {
    real = Pulse();
    if (real == nullptr) GTEST_SKIP() << "libpulse.so.0 cannot be opened";
    ledger.Reset();
  }
  const WaveRecord image = ToneImage(1000);
};

class StartFailure : public CountedStart, public testing::WithParamInterface<Fault> {
 protected:
  // A private runtime folder with no server in it: connecting fails at
  // once, and the tests never reach the desktop's own server.
  SoundServer nothingListening;
};

TEST_P(StartFailure, ReleasesWhatItMadeAndTheNextToneStartsTheThread) {
  const int fdsBefore = OpenFds();
  // Taken before any fault: with no descriptor left, UndefinedBehaviorSanitizer
  // cannot check the fixture's type at a member access and reports it as bad.
  const WaveRecord* const sound = &image;
  {
    const auto owned = std::make_unique<PulseSoundService>(CountingPulse);  // megabytes of loop slots: not on the stack
    PulseSoundService& service = *owned;
    const int fdsOfService = OpenFds();  // its notice of the sink's rate lives as long as it
    for (int attempt = 1; attempt <= 2; ++attempt) {
      {
        Injected fault(GetParam());
        EXPECT_EQ(service.PlaySound(sound, kLoopFlags), 0) << "attempt " << attempt;
        EXPECT_TRUE(fault.FailedHere()) << "attempt " << attempt;
      }
      ExpectNothingLeft(fdsOfService);
    }
    service.PlaySound(&image, kLoopFlags);  // 0 here: no server to connect to
    EXPECT_TRUE(AudioThreadAppears());
    EXPECT_EQ(ledger.mainloopsMade - ledger.mainloopsFreed, 1);
    EXPECT_EQ(ledger.proplistsMade - ledger.proplistsFreed, 2);
  }
  ExpectNothingLeft(fdsBefore);
}

// Each step of a start, in the order the service takes them.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartFailure,
    testing::Values(Fault{"WakeEventFd", Step::EventFd, 1}, Fault{"Mainloop", Step::MainloopNew, 1},
                    Fault{"WakeEvent", Step::IoNew, 1},
                    Fault{"ConnectTimeout", Step::TimeNew, 1}, Fault{"ReconnectTimer", Step::TimeNew, 2},
                    Fault{"StreamSwitchTimer", Step::TimeNew, 3}, Fault{"CorkTimer", Step::TimeNew, 4},
                    Fault{"SweepTimer", Step::TimeNew, 5},
                    Fault{"ContextProperties", Step::ProplistNew, 1}, Fault{"ContextProperty", Step::ProplistSets, 1},
                    Fault{"StreamProperties", Step::ProplistNew, 2},
                    Fault{"StreamProperty", Step::ProplistSets, 5},  // the context has four
                    Fault{"ThreadStart", Step::MainloopStart, 1}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// After the last step has failed, with everything else made and released,
// the next tone reaches a real server's sink.
TEST_F(CountedStart, AToneSoundsOnceAFailedStartIsTriedAgain) {
  if (const std::string missing = MissingPrograms({"pulseaudio"}); !missing.empty()) GTEST_SKIP() << missing;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  SinkRecorder sink;
  ASSERT_TRUE(sink.WaitForFrames(1, 5s));
  const auto owned = std::make_unique<PulseSoundService>(CountingPulse);  // megabytes of loop slots: not on the stack
  PulseSoundService& service = *owned;
  {
    Injected fault({"ThreadStart", Step::MainloopStart, 1});
    EXPECT_EQ(service.PlaySound(&image, kLoopFlags), 0);
    ASSERT_TRUE(fault.FailedHere());
  }
  EXPECT_EQ(service.PlaySound(&image, kLoopFlags), 1);
  std::this_thread::sleep_for(600ms);
  EXPECT_GE(FindRepeatedLoop(sink.Samples(), ToneFrames(1000), 20), 0) << "20 whole periods of the tone never sounded";
}

// All of libpulse belongs to the audio thread: the event thread's calls,
// from the first tone through a retune, a stop, a sweep and its clock and
// the end, only hand over and never take the audio thread's lock.
TEST_F(CountedStart, TheEventThreadNeverTakesTheAudioThreadsLock) {
  if (const std::string missing = MissingPrograms({"pulseaudio"}); !missing.empty()) GTEST_SKIP() << missing;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  SinkRecorder sink;
  ASSERT_TRUE(sink.WaitForFrames(1, 5s));
  static const WaveRecord other = ToneImage(700);
  {
    const auto owned = std::make_unique<PulseSoundService>(CountingPulse);  // megabytes of loop slots: not on the stack
    PulseSoundService& service = *owned;
    service.LearnSinkRate();
    EXPECT_EQ(service.PlaySound(&image, kLoopFlags), 1);
    const std::size_t mark = sink.Frames();
    ASSERT_TRUE(sink.WaitForFrames(mark + 44100 / 2, 5s));
    ASSERT_GE(FindRepeatedLoop(sink.Samples(), ToneFrames(1000), 20), 0) << "the tone never sounded";
    service.PlaySound(nullptr, SND_ASYNC);
    service.PlaySound(&other, kLoopFlags);
    service.TakeNotices();
    service.PlaySound(nullptr, SND_ASYNC);
    service.TakeNotices();
    service.PlaySweep(SweepWave(SweepPlan{.fromHz = 100, .toHz = 1000, .seconds = 2}, service.SinkRate(), ToneStyle{}));
    for (int i = 0; i < 500 && service.SweepFramesPlayed() < 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GE(service.SweepFramesPlayed(), 0) << "the sweep's clock never started";
    service.PlaySound(&image, kLoopFlags);
    service.Finish();
  }
  EXPECT_EQ(ledger.locks, 0);
  EXPECT_EQ(ledger.mainloopsFreed, ledger.mainloopsMade);
}

}  // namespace
