#pragma once
// A private sound server whose null sink runs at a chosen rate, its
// recording, and the engine playing through the real sound service, which
// has learnt the sink's rate before the test plays anything (the program's
// event loop would build the tone again at it; here the tone is first built
// once the rate is known). Needs platform_sound from the test that uses it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/tone.h"
#include "platform/sound/pulse_sound_service.h"
#include "tests/support/deadline.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/skipping.h"

template <typename Base>
class SinkSession : public Base {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingPrograms({"pulseaudio", "pactl"}); !missing.empty()) GTEST_SKIP() << missing;
  }
  // The sink is made at `sinkRate`; the engine and the recording run at the
  // rate that reaches it unresampled (on PipeWire as shipped, the graph's).
  void Begin(int sinkRate, ServerKind kind = ServerKind::PulseAudio) {
    using namespace std::chrono_literals;
    if (const std::string missing = MissingPrograms(ProgramsFor(kind)); !missing.empty()) GTEST_SKIP() << missing;
    server_ = std::make_unique<PulseServer>(kind, sinkRate);
    ASSERT_TRUE(server_->Start());
    rate_ = server_->UnresampledRate();
    recorder_ = std::make_unique<SinkRecorder>(10, false, rate_);
    ASSERT_TRUE(recorder_->WaitForFrames(1, 5s));
    UseSoundService(&sound_);
    sound_.LearnSinkRate();
    ASSERT_TRUE(WaitUntil([&] { return sound_.SinkRate() != 0; }, 5s)) << "the sink's rate never became known";
    ASSERT_EQ(sound_.SinkRate(), rate_);
  }
  void TearDown() override {
    UseSoundService(nullptr);
    UseLoopShape(LoopShape::Exact);
    UseToneStyle({});
  }

  int rate_ = 0;
  std::unique_ptr<PulseServer> server_;
  std::unique_ptr<SinkRecorder> recorder_;
  PulseSoundService sound_;
};
