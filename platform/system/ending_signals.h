#pragma once
// How a desktop session, a terminal or a user with kill asks a program to end:
// SIGTERM, SIGHUP and SIGINT. Each is turned into a call on the event loop, so
// ending runs as any other handler does and never inside the signal handler.
#include <functional>

// From now on, these signals call `ending` from the event loop; it is called
// once however many arrive. Call after the application object exists.
void CallOnEndingSignals(std::function<void()> ending);
