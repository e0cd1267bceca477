#pragma once
// What became of the Wayland compositor that WAYLAND_DISPLAY names, for the
// one line that says why no window could be opened.
#include <string>

// Empty when WAYLAND_DISPLAY names none; else a phrase such as
// "no Wayland compositor at /run/user/1000/wayland-0 (No such file or directory)".
std::string WaylandAttempt();
