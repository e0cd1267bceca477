#pragma once
// The whole frequencies the program plays, in hertz.
inline constexpr int kLowestHz = 10;
inline constexpr int kHighestHz = 32767;
