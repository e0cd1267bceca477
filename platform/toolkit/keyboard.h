#pragma once
// Keystrokes queued as if typed: each is handled after the current handler has
// returned, by the control that has the focus then, through the same key
// preview, key-press and change handling as a typed key.
#include <initializer_list>

enum class InjectedKey { Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Right, Backspace };

void InjectKeys(std::initializer_list<InjectedKey> keys);
InjectedKey DigitKey(int digit);
