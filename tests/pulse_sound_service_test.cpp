// The sound service against a real sound server, PulseAudio and PipeWire,
// checked at its sink. No scenario may be disturbed by an underrun: each
// asserts that the server never ran out of our data.
#include "platform/sound/pulse_sound_service.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/loop_renderer.h"
#include "tests/support/busy_cores.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/loop_match.h"
#include "tests/support/own_threads.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/skipping.h"
#include "tests/support/tone_frames.h"

namespace {

using namespace std::chrono_literals;
constexpr std::uint32_t kLoopFlags = SND_ASYNC | SND_MEMORY | SND_LOOP;

// The largest step between neighbouring samples of one channel: a click shows
// as a step far above what the tones themselves make.
int LargestStep(const std::vector<std::int16_t>& s) {
  int largest = 0;
  for (std::size_t i = 2; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 2]));
  return largest;
}

// The same for a loop played end to end, its join included: what the
// recording may show besides the gentle slopes of a fade.
int LargestStepOfLoop(const std::vector<std::int16_t>& loop) {
  std::vector<std::int16_t> twice(loop);
  twice.insert(twice.end(), loop.begin(), loop.end());
  return LargestStep(twice);
}

// A step in a recording that lost frames could be the loss, not a click: the
// recorder tells its own losses apart, and a failed step check says which.
std::string RecordingLosses(SinkRecorder& recorder) {
  if (recorder.Gaps() == 0 && recorder.Overruns() == 0) return "; the recording is whole: a click at the sink";
  return "; the recording itself lost frames (" + std::to_string(recorder.Gaps()) + " gaps, " +
         std::to_string(recorder.Overruns()) + " overruns): the step may be that loss";
}
constexpr int kFadeSlack = 600;

bool AllSilentFrom(const std::vector<std::int16_t>& s, std::size_t frame) {
  return std::all_of(s.begin() + static_cast<long>(2 * frame), s.end(), [](std::int16_t v) { return v == 0; });
}

std::vector<std::int16_t> RecordFor(SinkRecorder& recorder, std::chrono::milliseconds span) {
  std::this_thread::sleep_for(span);
  return recorder.Samples();
}

// Records the sink afresh for `span`: its last half second loops `image` to
// the end, as it does once the service has found a server that came late.
testing::AssertionResult LastHalfSecondLoops(const WaveRecord& image, std::chrono::milliseconds span) {
  SinkRecorder recorder;
  if (!recorder.WaitForFrames(1, 5s)) return testing::AssertionFailure() << "nothing recorded at the sink";
  const auto rec = RecordFor(recorder, span);
  const auto loop = FramesOf(image);
  const long start = FindRepeatedLoop(rec, loop, 20, static_cast<long>(rec.size() / 2) - 22050);
  if (start < 0) return testing::AssertionFailure() << "no tone in the last half second";
  if (!LoopsToEnd(rec, loop, start)) return testing::AssertionFailure() << "the loop breaks after frame " << start;
  return testing::AssertionSuccess();
}

// How often the named thread of this process has been switched out so far.
// -1 when there is no such thread.
long ContextSwitchesOf(const std::string& name) {
  const std::optional<ThreadUse> use = UseOfThreadsNamed(name);
  return use ? static_cast<long>(use->switches) : -1;
}

// The programs a server of this kind and pactl, which the tests ask, need.
std::string MissingFor(ServerKind kind) { return MissingPrograms(ProgramsFor(kind)); }

class SoundAtTheSink : public testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingFor(GetParam()); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(server.Start()) << NameOf(GetParam()) << " did not start";
    sink = std::make_unique<SinkRecorder>();  // once the server runs
  }
  void TearDown() override { EXPECT_EQ(service.Underruns(), 0) << "the server ran out of our data"; }

  SoundServer server{GetParam()};
  std::unique_ptr<SinkRecorder> sink;
  PulseSoundService service;
};

std::string KindName(const testing::TestParamInfo<ServerKind>& info) { return NameOf(info.param); }

// Two suites on one fixture. What a recording must show frame for frame runs
// on PulseAudio: on a machine that holds up PipeWire's real-time thread now
// and then, as a virtual machine may, its graph loses or delays a cycle of whatever
// client it mixes (pacat and pw-play alike), and those cases would fail by
// chance there. What holds whatever the recording shows runs on both servers.
using SoundOnEveryServer = SoundAtTheSink;

TEST_P(SoundOnEveryServer, TheToneReachesTheSinkAndLoopsThere) {
  ASSERT_TRUE(sink->WaitForFrames(1, 5s));
  static const WaveRecord image = ToneImage(1000);
  EXPECT_EQ(service.PlaySound(&image, kLoopFlags), 1);
  const auto rec = RecordFor(*sink, 600ms);
  EXPECT_GE(FindRepeatedLoop(rec, ToneFrames(1000), 20), 0) << "20 whole periods of the 1000 Hz loop never sounded";
}

TEST_P(SoundAtTheSink, LoopsTheImageSampleExactlyAfterItsFadeIn) {
  ASSERT_TRUE(sink->WaitForFrames(1, 5s));
  static WaveRecord image = ToneImage(1000);
  EXPECT_EQ(service.PlaySound(&image, kLoopFlags), 1);
  std::memset(&image, 0, sizeof image);  // the service keeps its own copy
  const auto rec = RecordFor(*sink, 600ms);
  const auto loop = ToneFrames(1000);
  const long start = FindRepeatedLoop(rec, loop, 20);
  ASSERT_GE(start, 0) << "the 1000 Hz loop never sounded";
  EXPECT_TRUE(LoopsToEnd(rec, loop, start));
  EXPECT_GT(static_cast<long>(rec.size() / 2) - start, 44100 / 5);
  EXPECT_LE(LargestStep(rec), LargestStepOfLoop(loop) + kFadeSlack) << "a click at the start" << RecordingLosses(*sink);
}

TEST_P(SoundAtTheSink, AStopGivesSilenceWithoutAClick) {
  ASSERT_TRUE(sink->WaitForFrames(1, 5s));
  static const WaveRecord image = ToneImage(1000);
  service.PlaySound(&image, kLoopFlags);
  std::this_thread::sleep_for(300ms);
  service.PlaySound(nullptr, SND_ASYNC);
  service.TakeNotices();  // the event loop's next turn sends the stop on
  const std::size_t mark = sink->Frames();
  const auto rec = RecordFor(*sink, 300ms);
  EXPECT_TRUE(AllSilentFrom(rec, mark + 44100 / 10));
  EXPECT_FALSE(AllSilentFrom(rec, mark - 4410));
  EXPECT_LE(LargestStep(rec), LargestStepOfLoop(FramesOf(image)) + kFadeSlack) << RecordingLosses(*sink);
}

// The program's last call: it returns once the fade has been played, and
// the stream is gone, so nothing is cut off when the process ends.
TEST_P(SoundAtTheSink, FinishReturnsOnceTheFadeIsHeardAndLeavesNoStream) {
  ASSERT_TRUE(sink->WaitForFrames(1, 5s));
  static const WaveRecord image = ToneImage(1000);
  service.PlaySound(&image, kLoopFlags);
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  service.Finish();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 260ms) << "the end may not wait on the sound for long";
  const std::size_t mark = sink->Frames();  // before pactl, whose own time depends on the machine's load
  EXPECT_EQ(CommandOutput({"pactl", "list", "short", "sink-inputs"}), "") << "a stream of ours is left";
  const auto rec = RecordFor(*sink, 300ms);
  EXPECT_TRUE(AllSilentFrom(rec, mark + 4410));
  EXPECT_FALSE(AllSilentFrom(rec, mark - 4410)) << "the tone was not playing";
  EXPECT_LE(LargestStep(rec), LargestStepOfLoop(FramesOf(image)) + kFadeSlack) << "the tone was cut off" << RecordingLosses(*sink);
}

TEST_P(SoundAtTheSink, AStopAndAPlayOfTheSameImageLeaveTheLoopUnbroken) {
  ASSERT_TRUE(sink->WaitForFrames(1, 5s));
  static const WaveRecord image = ToneImage(1000);
  service.PlaySound(&image, kLoopFlags);
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 5; ++i) {
    service.PlaySound(nullptr, SND_ASYNC);
    service.PlaySound(&image, kLoopFlags);
    std::this_thread::sleep_for(20ms);
  }
  const auto rec = RecordFor(*sink, 200ms);
  const auto loop = FramesOf(image);
  const long start = FindRepeatedLoop(rec, loop, 20);
  ASSERT_GE(start, 0);
  EXPECT_TRUE(LoopsToEnd(rec, loop, start));
}

TEST_P(SoundOnEveryServer, ImagesWithoutAToneAreRefusedAndSilenceTheSink) {
  ASSERT_TRUE(sink->WaitForFrames(1, 5s));
  static const WaveRecord playing = ToneImage(1000);
  service.PlaySound(&playing, kLoopFlags);
  std::this_thread::sleep_for(200ms);
  static WaveRecord oneFrame = ToneImage(30000), noFrame = ToneImage(90000), notWav = ToneImage(1000);
  std::memcpy(notWav.WaveTag, "AVI ", 4);
  ASSERT_EQ(oneFrame.DataSize.Get(), 4);
  struct Refused {
    const char* name;
    const WaveRecord* image;
    std::uint32_t flags;
  };
  const Refused refused[] = {{"one frame", &oneFrame, kLoopFlags},
                             {"no frame", &noFrame, kLoopFlags},
                             {"not a WAVE", &notWav, kLoopFlags},
                             {"not looped", &playing, SND_ASYNC | SND_MEMORY}};
  for (const Refused& r : refused) EXPECT_EQ(service.PlaySound(r.image, r.flags), 0) << r.name;
  const std::size_t mark = sink->Frames();
  const auto rec = RecordFor(*sink, 300ms);
  EXPECT_TRUE(AllSilentFrom(rec, mark + 44100 / 10));
}

TEST_P(SoundAtTheSink, WithBothCoresBusyTheToneAndARetunePlayWithoutUnderruns) {
  ASSERT_TRUE(sink->WaitForFrames(1, 5s));
  static const WaveRecord first = ToneImage(1000), second = ToneImage(700);
  std::vector<std::int16_t> rec;
  std::size_t mark = 0;
  {
    BusyCores hog;
    service.PlaySound(&first, kLoopFlags);
    std::this_thread::sleep_for(2s);
    mark = sink->Frames();
    service.PlaySound(nullptr, SND_ASYNC);
    service.PlaySound(&second, kLoopFlags);
    rec = RecordFor(*sink, 2s);
  }
  EXPECT_EQ(service.Underruns(), 0);
  const auto loop = FramesOf(second);
  const long start = FindRepeatedLoop(rec, loop, 10, static_cast<long>(mark) - 4410);
  ASSERT_GE(start, 0) << "the retune never sounded";
  EXPECT_TRUE(LoopsToEnd(rec, loop, start));
  EXPECT_LE(LargestStep(rec), LargestStepOfLoop(FramesOf(first)) + kFadeSlack) << RecordingLosses(*sink);
}

TEST_P(SoundOnEveryServer, TheStreamShowsTheProgramToAMixer) {
  static const WaveRecord image = ToneImage(1000);
  service.PlaySound(&image, kLoopFlags);
  std::string inputs;
  for (int i = 0; i < 100 && inputs.find("media.role") == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
    inputs = CommandOutput({"pactl", "list", "sink-inputs"});
  }
  const char* expected[] = {"application.name = \"Quarvel Tonmesh\"", "application.id = \"com.quarvel.Tonmesh\"",
                            "application.icon_name = \"tonmesh\"", "media.role = \"test\"",
                            "media.name = \"Tone\""};
  for (const char* property : expected) EXPECT_NE(inputs.find(property), std::string::npos) << property << "\n" << inputs;
}

TEST_P(SoundOnEveryServer, AtRestTheAudioThreadSleeps) {
  static const WaveRecord image = ToneImage(1000);
  service.PlaySound(&image, kLoopFlags);
  std::this_thread::sleep_for(300ms);
  service.PlaySound(nullptr, SND_ASYNC);
  service.TakeNotices();  // the event loop's next turn sends the stop on
  std::this_thread::sleep_for(1600ms);  // the stream corks once a second of silence has played
  const long before = ContextSwitchesOf("tonmesh-audio");
  ASSERT_GE(before, 0) << "no audio thread";
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(ContextSwitchesOf("tonmesh-audio"), before) << "the audio thread woke with nothing to do";
}

// Whether this process may run a thread at real-time priority (root, or a
// desktop's RLIMIT_RTPRIO): asked of a thread of its own.
bool MayRunRealtime() {
  bool allowed = false;
  std::thread([&allowed] {
    sched_param param{};
    param.sched_priority = 1;
    allowed = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
  }).join();
  return allowed;
}

// The scheduling policy of the one thread named `name`; -1 when there is none.
int PolicyOf(const std::string& name) {
  const std::vector<std::string> found = ThreadsNamed(name);
  if (found.size() != 1) return -1;
  const auto tid = static_cast<pid_t>(std::stol(found[0].substr(found[0].rfind('/') + 1)));
  const int policy = sched_getscheduler(tid);
  return policy < 0 ? -1 : policy & ~SCHED_RESET_ON_FORK;
}

TEST_P(SoundOnEveryServer, TheAudioThreadRunsAtRealtimePriorityWhereAllowed) {
  static const WaveRecord image = ToneImage(1000);
  service.PlaySound(&image, kLoopFlags);
  // A stream is opened only after the audio thread has first been woken.
  ASSERT_TRUE(WaitUntil([] { return !CommandOutput({"pactl", "list", "short", "sink-inputs"}).empty(); }, 5s));
  EXPECT_EQ(PolicyOf("tonmesh-audio"), MayRunRealtime() ? SCHED_RR : SCHED_OTHER);
}

TEST_P(SoundAtTheSink, SoundComesBackAfterTheServerRestarts) {
  static const WaveRecord image = ToneImage(1000);
  service.PlaySound(&image, kLoopFlags);
  std::this_thread::sleep_for(300ms);
  server.Kill();
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(server.Start());
  const long underrunsBefore = service.Underruns();
  // The last half second, well after the service has found the server again.
  ASSERT_TRUE(LastHalfSecondLoops(image, 3000ms)) << "within 2.5 s of the server's return";
  EXPECT_EQ(service.Underruns(), underrunsBefore) << "the new stream ran dry";
}


TEST_P(SoundAtTheSink, AToneAfterARestSoundsAtOnceWithoutAClick) {
  ASSERT_TRUE(sink->WaitForFrames(1, 5s));
  static const WaveRecord first = ToneImage(1000), second = ToneImage(700);
  service.PlaySound(&first, kLoopFlags);
  std::this_thread::sleep_for(300ms);
  service.PlaySound(nullptr, SND_ASYNC);
  service.TakeNotices();  // the event loop's next turn sends the stop on
  std::this_thread::sleep_for(1600ms);  // corked and resting by now
  const std::size_t mark = sink->Frames();
  EXPECT_EQ(service.PlaySound(&second, kLoopFlags), 1);
  const auto rec = RecordFor(*sink, 600ms);
  const auto loop = FramesOf(second);
  const long start = FindRepeatedLoop(rec, loop, 10, static_cast<long>(mark));
  ASSERT_GE(start, 0) << "no tone after the rest";
  EXPECT_LT(start - static_cast<long>(mark), 44100 / 5) << "the tone came late";
  EXPECT_TRUE(LoopsToEnd(rec, loop, start));
  EXPECT_LE(LargestStep(rec), LargestStepOfLoop(FramesOf(first)) + kFadeSlack) << RecordingLosses(*sink);
}


INSTANTIATE_TEST_SUITE_P(Servers, SoundOnEveryServer, testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         KindName);
INSTANTIATE_TEST_SUITE_P(Servers, SoundAtTheSink, testing::Values(ServerKind::PulseAudio), KindName);

// A retune in both states of the sink: pulled to small blocks by a recorder
// that wants 10 ms, and left to run ahead when the recorder wants a second.
// On PulseAudio only, for the reason given above SoundOnEveryServer.
struct SinkState {
  const char* name;
  ServerKind kind;
  int recorderMsec;
};

class RetuneAtTheSink : public testing::TestWithParam<SinkState> {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingFor(GetParam().kind); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(server.Start());
  }

  SoundServer server{GetParam().kind};
};

TEST_P(RetuneAtTheSink, TheNewFramesFollowTheOldWithoutAClick) {
  SinkRecorder recorder(GetParam().recorderMsec);
  ASSERT_TRUE(recorder.WaitForFrames(1, 5s));
  const auto sound = std::make_unique<PulseSoundService>();  // megabytes of loop slots: not on the stack
  PulseSoundService& service = *sound;
  static const WaveRecord first = ToneImage(1000), second = ToneImage(500);
  service.PlaySound(&first, kLoopFlags);
  // A sink running ahead takes a new stream only when it next wakes.
  std::this_thread::sleep_for(std::chrono::milliseconds(500 + GetParam().recorderMsec));
  EXPECT_EQ(service.PlaySound(nullptr, SND_ASYNC), 1);
  EXPECT_EQ(service.PlaySound(&second, kLoopFlags), 1);
  // Long enough for a slow recorder to hand over the change and much after it.
  const auto rec = RecordFor(recorder, std::chrono::milliseconds(600 + 2 * GetParam().recorderMsec));
  EXPECT_EQ(service.Underruns(), 0);
  const long old = FindRepeatedLoop(rec, FramesOf(first), 10);
  ASSERT_GE(old, 0) << "the first tone never sounded";
  const long start = FindRepeatedLoop(rec, FramesOf(second), 10, old);
  ASSERT_GE(start, 0) << "the retune never sounded";
  EXPECT_TRUE(LoopsToEnd(rec, FramesOf(second), start));
  EXPECT_LE(LargestStep(rec), LargestStepOfLoop(FramesOf(first)) + kFadeSlack) << RecordingLosses(recorder);
  // The whole fade between them: a write the server had already passed would
  // cut into it, the sink playing on from the middle of the fade.
  const long leaves = LoopDepartsAfter(rec, FramesOf(first), old);
  EXPECT_NEAR(LoopHoldsFrom(rec, FramesOf(second), start) - leaves, LoopRenderer::kFadeFrames, 10)
      << "the fade was cut short at frame " << leaves;
}

INSTANTIATE_TEST_SUITE_P(
    SinkStates, RetuneAtTheSink,
    testing::Values(SinkState{"PulseAudioSmallBlocks", ServerKind::PulseAudio, 10},
                    SinkState{"PulseAudioRunningAhead", ServerKind::PulseAudio, 1000}),
    [](const testing::TestParamInfo<SinkState>& info) { return std::string(info.param.name); });

TEST(PulseSoundServiceOffline, WithNoServerAPlayGivesZeroAtOnce) {
  SoundServer folder;  // private runtime folder, no server started
  setenv("PULSE_SERVER", ("unix:" + folder.Folder() + "/nothing-here").c_str(), 1);
  const auto sound = std::make_unique<PulseSoundService>();  // megabytes of loop slots: not on the stack
  PulseSoundService& service = *sound;
  static const WaveRecord image = ToneImage(1000);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(service.PlaySound(&image, kLoopFlags), 0);
  service.PlaySound(nullptr, SND_ASYNC);
  service.TakeNotices();  // the event loop's next turn sends the stop on
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 200ms);
}

// A server that accepts the connection and never says a word.
class MuteListener {
 public:
  explicit MuteListener(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = UnixAddress(path);
    unlink(path.c_str());
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 8) == 0;
  }
  ~MuteListener() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    unlink(path_.c_str());
  }
  bool bound() const { return bound_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(PulseSoundServiceHungServer, NeverBlocksAndSoundsOnceARealServerAnswers) {
  if (const std::string missing = MissingFor(ServerKind::PulseAudio); !missing.empty()) GTEST_SKIP() << missing;
  SoundServer server;
  MuteListener mute(server.SocketPath());
  ASSERT_TRUE(mute.bound());
  const auto sound = std::make_unique<PulseSoundService>();  // megabytes of loop slots: not on the stack
  PulseSoundService& service = *sound;
  static const WaveRecord image = ToneImage(1000);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(service.PlaySound(&image, kLoopFlags), 1);  // taken; connecting goes on in the background
  service.PlaySound(nullptr, SND_ASYNC);
  service.PlaySound(&image, kLoopFlags);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 200ms);

  std::this_thread::sleep_for(500ms);
  mute.Close();
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(LastHalfSecondLoops(image, 3500ms)) << "once the server answered";
}

}  // namespace
