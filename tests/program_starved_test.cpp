// The real program starved of time while its tone sounds: stopped with
// SIGSTOP for longer than the server's queue lasts. The queue ends in a fade,
// so the tone fades out when it runs dry and fades in when the program runs
// again; at the sink its amplitude never jumps.
#include <signal.h>

#include <chrono>
#include <optional>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/program_session.h"
#include "tests/support/tone_pitch.h"

namespace {

using namespace std::chrono_literals;

class StarvedProgram : public ProgramSession {
 protected:
  StarvedProgram() : ProgramSession({}) {}
};

TEST_F(StarvedProgram, AStoppedProgramsToneFadesOutAndBackIn) {
  ChildProcess program({TONMESH_BINARY, "1000"});
  ASSERT_TRUE(WaitUntil([&] { return LoopsAtTheSink(1000); }, 10s)) << "the tone never sounded";

  // Longer than the longest queue (about a second on PulseAudio).
  const std::size_t stoppedAt = recorder->Frames();
  kill(program.Pid(), SIGSTOP);
  std::this_thread::sleep_for(1800ms);
  const std::size_t stoppedUntil = recorder->Frames();
  EXPECT_TRUE(SilentForATenth()) << "the queue never ran dry: the stop proves nothing";
  kill(program.Pid(), SIGCONT);
  EXPECT_TRUE(WaitUntil([&] { return LoopsAtTheSink(1000, stoppedUntil); }, 5s)) << "the tone did not come back";

  program.Stop(SIGTERM);
  const EnvelopeStep step = LargestEnvelopeStep(recorder->Samples());
  // A fade moves the amplitude by at most about 230 a frame; a break, by up to 32000.
  EXPECT_LT(step.size, 1000) << "the tone broke off or came back mid-wave at frame " << step.frame << " (stopped at "
                             << stoppedAt << ", continued at " << stoppedUntil << ")";
}

}  // namespace
