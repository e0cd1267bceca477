#pragma once
// What the real program meets on a desktop, made private for a test: a
// PulseAudio server whose sink is recorded, Xvfb with openbox, and a settings
// folder of its own. Each test gets them afresh; without the tools they need
// (and those the suite names) it skips with the reason.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/desktop.h"
#include "tests/support/loop_match.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/skipping.h"
#include "tests/support/tone_frames.h"

class ProgramSession : public testing::Test {
 protected:
  explicit ProgramSession(std::vector<std::string> moreTools) : tools_(std::move(moreTools)) {
    for (const char* tool : {"Xvfb", "openbox", "xprop", "pulseaudio", "pactl"}) tools_.emplace_back(tool);
  }

  void SetUp() override {
    if (const std::string missing = MissingPrograms(tools_); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(sound.Start());
    setenv("XDG_CONFIG_HOME", ConfigFolder().c_str(), 1);
    std::filesystem::create_directories(ConfigFolder());
    desktop = std::make_unique<Desktop>();
    ASSERT_EQ(desktop->Problem(), "");
    recorder = std::make_unique<SinkRecorder>();
    ASSERT_TRUE(recorder->WaitForFrames(1, std::chrono::seconds(5)));
  }

  std::string ConfigFolder() const { return sound.Folder() + "/config"; }

  // The exact loop of `hz` plays at the sink, sample for sample, from
  // `fromFrame` on.
  bool LoopsAtTheSink(std::int32_t hz, std::size_t fromFrame = 0) {
    const std::vector<std::int16_t> loop = ExactToneFrames(hz);
    return FindRepeatedLoop(recorder->Samples(), loop, RepeatsToHear(loop), static_cast<long>(fromFrame)) >= 0;
  }
  // The sink has been silent for the last tenth of a second.
  bool SilentForATenth() {
    const std::vector<std::int16_t> rec = recorder->Samples();
    constexpr std::size_t kTenthOfASecond = 2 * 4410;  // samples
    return rec.size() >= kTenthOfASecond &&
           std::all_of(rec.end() - static_cast<long>(kTenthOfASecond), rec.end(), [](std::int16_t v) { return v == 0; });
  }

  PulseServer sound;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<SinkRecorder> recorder;

 private:
  std::vector<std::string> tools_;
};
