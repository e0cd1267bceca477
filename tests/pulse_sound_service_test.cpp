// The sound service against a real PulseAudio daemon, checked at its sink.
#include "platform/sound/pulse_sound_service.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/sine_wave.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/skipping.h"

namespace {

using namespace std::chrono_literals;
constexpr std::uint32_t kLoopFlags = SND_ASYNC | SND_MEMORY | SND_LOOP;

WaveRecord Tone(double hz) {
  WaveRecord image{};
  BuildSineWave(image, hz, hz);
  return image;
}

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
constexpr int kFadeSlack = 600;

bool AllSilentFrom(const std::vector<std::int16_t>& s, std::size_t frame) {
  return std::all_of(s.begin() + static_cast<long>(2 * frame), s.end(), [](std::int16_t v) { return v == 0; });
}

// What one run of a scenario left: the sink's recording, the frame count
// recorded at the moment that matters to the test, and a call's answer.
struct Take {
  std::vector<std::int16_t> rec;
  std::size_t mark = 0;
  std::int32_t answer = 0;
};

// Each scenario runs on a fresh service and recorder. On this shared virtual
// machine the daemon is now and then starved long enough to run our stream
// dry; the service reports that as an underrun, and such a recording says
// nothing about the service, so the scenario runs again (three attempts).
class PulseSoundServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingPrograms({"pulseaudio", "parec"}); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(server.Start());
  }

  template <typename Scenario>
  Take Record(Scenario scenario) {
    Take take;
    for (int attempt = 1; attempt <= 3; ++attempt) {
      PulseSoundService service;
      SinkRecorder recorder;
      if (!recorder.WaitForFrames(1, 5s)) ADD_FAILURE() << "parec delivered nothing";
      take = scenario(service, recorder);
      if (service.Underruns() == 0) return take;
      std::printf("attempt %d disturbed by %ld server underruns\n", attempt, service.Underruns());
    }
    ADD_FAILURE() << "the server starved the stream in every attempt";
    return take;
  }

  static std::vector<std::int16_t> RecordFor(SinkRecorder& recorder, std::chrono::milliseconds span) {
    std::this_thread::sleep_for(span);
    return recorder.Samples();
  }

  PulseServer server;
};

TEST_F(PulseSoundServiceTest, LoopsTheImageSampleExactlyAfterItsFadeIn) {
  const auto loop = FramesOf(Tone(1000));
  Take t = Record([](PulseSoundService& service, SinkRecorder& recorder) {
    WaveRecord image = Tone(1000);
    Take take;
    take.answer = service.PlaySound(&image, kLoopFlags);
    std::memset(&image, 0, sizeof image);  // the service keeps its own copy
    take.rec = RecordFor(recorder, 600ms);
    return take;
  });
  EXPECT_EQ(t.answer, 1);
  const long start = FindRepeatedLoop(t.rec, loop, 20);
  ASSERT_GE(start, 0) << "the 1000 Hz loop never sounded";
  EXPECT_TRUE(LoopsToEnd(t.rec, loop, start));
  EXPECT_GT(static_cast<long>(t.rec.size() / 2) - start, 44100 / 5);
  EXPECT_LE(LargestStep(t.rec), LargestStepOfLoop(loop) + kFadeSlack) << "a click at the start";
}

TEST_F(PulseSoundServiceTest, AReplaceSwitchesToTheNewFramesWithoutAClick) {
  const WaveRecord first = Tone(1000), second = Tone(500);
  Take t = Record([&](PulseSoundService& service, SinkRecorder& recorder) {
    Take take;
    service.PlaySound(&first, kLoopFlags);
    std::this_thread::sleep_for(300ms);
    take.mark = recorder.Frames();
    take.answer = service.PlaySound(&second, kLoopFlags);
    take.rec = RecordFor(recorder, 400ms);
    return take;
  });
  EXPECT_EQ(t.answer, 1);
  const auto loop = FramesOf(second);
  const long start = FindRepeatedLoop(t.rec, loop, 10, static_cast<long>(t.mark) - 4410);
  ASSERT_GE(start, 0);
  EXPECT_TRUE(LoopsToEnd(t.rec, loop, start));
  EXPECT_GE(FindRepeatedLoop(t.rec, FramesOf(first), 10), 0);
  EXPECT_LE(LargestStep(t.rec), LargestStepOfLoop(FramesOf(first)) + kFadeSlack);
}

TEST_F(PulseSoundServiceTest, AStopGivesSilenceWithoutAClick) {
  const WaveRecord image = Tone(1000);
  Take t = Record([&](PulseSoundService& service, SinkRecorder& recorder) {
    Take take;
    service.PlaySound(&image, kLoopFlags);
    std::this_thread::sleep_for(300ms);
    service.PlaySound(nullptr, SND_ASYNC);
    take.mark = recorder.Frames();
    take.rec = RecordFor(recorder, 300ms);
    return take;
  });
  EXPECT_TRUE(AllSilentFrom(t.rec, t.mark + 44100 / 10));
  EXPECT_FALSE(AllSilentFrom(t.rec, t.mark - 4410));
  EXPECT_LE(LargestStep(t.rec), LargestStepOfLoop(FramesOf(image)) + kFadeSlack);
}

TEST_F(PulseSoundServiceTest, AStopAndAPlayOfTheSameImageLeaveTheLoopUnbroken) {
  const WaveRecord image = Tone(1000);
  Take t = Record([&](PulseSoundService& service, SinkRecorder& recorder) {
    Take take;
    service.PlaySound(&image, kLoopFlags);
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < 5; ++i) {
      service.PlaySound(nullptr, SND_ASYNC);
      service.PlaySound(&image, kLoopFlags);
      std::this_thread::sleep_for(20ms);
    }
    take.rec = RecordFor(recorder, 200ms);
    return take;
  });
  const auto loop = FramesOf(image);
  const long start = FindRepeatedLoop(t.rec, loop, 20);
  ASSERT_GE(start, 0);
  EXPECT_TRUE(LoopsToEnd(t.rec, loop, start));
}

TEST_F(PulseSoundServiceTest, ImagesWithoutAToneAreRefusedAndSilenceTheSink) {
  Take t = Record([](PulseSoundService& service, SinkRecorder& recorder) {
    Take take;
    const WaveRecord playing = Tone(1000);
    service.PlaySound(&playing, kLoopFlags);
    std::this_thread::sleep_for(200ms);
    WaveRecord oneFrame = Tone(30000), noFrame = Tone(90000), notWav = Tone(1000);
    std::memcpy(notWav.WaveTag, "AVI ", 4);
    EXPECT_EQ(oneFrame.DataSize.Get(), 4);
    take.answer = service.PlaySound(&oneFrame, kLoopFlags) | service.PlaySound(&noFrame, kLoopFlags) |
                  service.PlaySound(&notWav, kLoopFlags) | service.PlaySound(&playing, SND_ASYNC | SND_MEMORY);
    take.mark = recorder.Frames();
    take.rec = RecordFor(recorder, 300ms);
    return take;
  });
  EXPECT_EQ(t.answer, 0);
  EXPECT_TRUE(AllSilentFrom(t.rec, t.mark + 44100 / 10));
}

TEST_F(PulseSoundServiceTest, SoundComesBackAfterTheServerRestarts) {
  const WaveRecord image = Tone(1000);
  PulseSoundService service;
  service.PlaySound(&image, kLoopFlags);
  std::this_thread::sleep_for(300ms);
  server.Kill();
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(server.Start());
  SinkRecorder recorder;
  ASSERT_TRUE(recorder.WaitForFrames(1, 5s));
  const auto rec = RecordFor(recorder, 3000ms);
  const auto loop = FramesOf(image);
  // Only the last half second is judged: the new stream may be starved while
  // the fresh daemon settles, which is not what this test is about.
  const long start = FindRepeatedLoop(rec, loop, 20, static_cast<long>(rec.size() / 2) - 22050);
  ASSERT_GE(start, 0) << "no tone within 2.5 s of the server's return";
  EXPECT_TRUE(LoopsToEnd(rec, loop, start));
}

TEST(PulseSoundServiceOffline, WithNoServerAPlayGivesZeroAtOnce) {
  PulseServer folder;  // private runtime folder, no daemon started
  setenv("PULSE_SERVER", ("unix:" + folder.Folder() + "/nothing-here").c_str(), 1);
  PulseSoundService service;
  const WaveRecord image = Tone(1000);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(service.PlaySound(&image, kLoopFlags), 0);
  service.PlaySound(nullptr, SND_ASYNC);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 200ms);
}

// A server that accepts the connection and never says a word.
class MuteListener {
 public:
  explicit MuteListener(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    unlink(path.c_str());
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 8) == 0;
    path_ = path;
  }
  ~MuteListener() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    unlink(path_.c_str());
  }
  bool bound() const { return bound_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
  std::string path_;
};

TEST(PulseSoundServiceHungServer, NeverBlocksAndSoundsOnceARealServerAnswers) {
  if (const std::string missing = MissingPrograms({"pulseaudio", "parec"}); !missing.empty()) GTEST_SKIP() << missing;
  PulseServer server;
  MuteListener mute(server.SocketPath());
  ASSERT_TRUE(mute.bound());
  PulseSoundService service;
  const WaveRecord image = Tone(1000);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(service.PlaySound(&image, kLoopFlags), 1);  // taken; connecting goes on in the background
  service.PlaySound(nullptr, SND_ASYNC);
  service.PlaySound(&image, kLoopFlags);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 200ms);

  std::this_thread::sleep_for(500ms);
  mute.Close();
  ASSERT_TRUE(server.Start());
  SinkRecorder recorder;
  ASSERT_TRUE(recorder.WaitForFrames(1, 5s));
  std::this_thread::sleep_for(3500ms);
  const auto rec = recorder.Samples();
  const auto loop = FramesOf(image);
  const long start = FindRepeatedLoop(rec, loop, 20, static_cast<long>(rec.size() / 2) - 22050);
  ASSERT_GE(start, 0) << "the tone never came once the server answered";
  EXPECT_TRUE(LoopsToEnd(rec, loop, start));
}

}  // namespace
