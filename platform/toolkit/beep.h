#pragma once
// The desktop's alert sound.
#include <functional>

// Sounds the default alert and returns at once.
void Beep();
// Tests count beeps through this; nullptr restores the real beep.
void ReplaceBeep(std::function<void()> beep);
