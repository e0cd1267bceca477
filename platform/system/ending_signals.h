#pragma once
// How a desktop session, a terminal or a user with kill asks a program to end:
// SIGTERM, SIGHUP and SIGINT. The first is turned into a call on the event
// loop, so ending runs as any other handler does and never inside the signal
// handler. A second one ends the process at once, as it would have without
// the program's handler (Ctrl+C pressed again during a slow save): nothing
// more is saved.
#include <functional>

// From now on, the first of these signals calls `ending` from the event loop,
// and puts all three back to their default action. Call after the
// application object exists.
void CallOnEndingSignals(std::function<void()> ending);
