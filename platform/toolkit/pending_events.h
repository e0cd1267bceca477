#pragma once
// Letting the events that are waiting run from inside a handler, so a long
// handler does not hold up the window.
void ProcessPendingEvents();
