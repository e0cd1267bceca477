#pragma once
// Fonts by face. Tahoma, MS Sans Serif and the symbol font Marlett come from
// Debian's fonts-wine when it is installed; its folder is not on the font
// path, so they are loaded from there. Missing faces fall back to the system
// sans serif.
#include <string_view>

// Whether the face can be drawn as itself rather than by a fallback.
bool FontAvailable(std::string_view face);
