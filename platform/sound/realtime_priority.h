#pragma once
// The audio thread asks to run ahead of ordinary threads, as sound servers
// and their clients do: a change then reaches the server within a few
// milliseconds however busy the cores are, so the stream can keep the sink's
// reach and a change's lead short. A desktop that does not allow it (no
// RLIMIT_RTPRIO, no CAP_SYS_NICE) keeps the thread as it was.

// Round-robin at a low real-time priority for the calling thread; true when
// the scheduler took it. Allocates nothing and takes no lock.
bool RaiseCallingThreadToRealtime();
