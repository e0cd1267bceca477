#pragma once
// Small services of the desktop: the alert beep and letting pending events run.
#include <functional>

// Sounds the default alert and returns at once.
void Beep();
// Tests count beeps through this; nullptr restores the real beep.
void ReplaceBeep(std::function<void()> beep);

// Runs the events that are waiting, from inside a handler.
void ProcessPendingEvents();
