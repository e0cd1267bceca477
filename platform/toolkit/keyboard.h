#pragma once
// Keystrokes handed on as if typed: each is handled by the control that has the
// focus then, through the same key preview, key-press and change handling as a
// typed key. Injected from a window's key handler, they are handled as soon as
// that handler returns, ahead of any key still waiting in the queue, so keys
// typed quickly keep their order; injected elsewhere, from the event loop.
#include <initializer_list>

enum class InjectedKey { Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Right, Backspace };

void InjectKeys(std::initializer_list<InjectedKey> keys);
InjectedKey DigitKey(int digit);

// Handles the keys injected so far, in order; the window's key preview calls it
// right after its handler.
void DeliverInjectedKeys();
