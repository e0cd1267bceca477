#pragma once
// Ending the process on the spot: nothing after the call runs, no handler and
// no rest of the caller. The sound server notices the closed connection and
// ends the tone.

[[noreturn]] void EndProcess(int status);

// Tests stand in their own ending (which must not return, e.g. by throwing);
// nullptr restores the real one.
void ReplaceProcessEnding(void (*ending)(int status));
