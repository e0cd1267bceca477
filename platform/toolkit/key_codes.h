#pragma once
// The character code a key press carries, taken from the key rather than its
// text: Backspace 8, Enter and Return 13, Esc 27, Ctrl with a letter 1 to 26,
// a printable character its Latin-1 code (63 beyond Latin-1). Keys that type
// no character (Delete, the arrows, Home, End, ...) give 0.
#include <cstdint>

class QKeyEvent;

std::int16_t KeyCodeOf(const QKeyEvent& e);
