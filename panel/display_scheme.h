#pragma once
// The colours of the frequency display in each state of the panel.
#include "platform/toolkit/control.h"

struct DisplayScheme {
  Colour displayBack;    // PicFreq's back colour
  Colour boxBack;        // tFreq's back colour, always the same as the display's
  Colour boxFore;        // tFreq's digits
  Colour unitFore;       // lHz's "Hz"
};

inline constexpr DisplayScheme Editing{{0xFFE0E0}, {0xFFE0E0}, {0x600000}, {0xA04040}};   // output withdrawn
inline constexpr DisplayScheme Standby{{0xE0E0FF}, {0xE0E0FF}, {0x000060}, {0x4040A0}};   // allowed, toggle off
inline constexpr DisplayScheme Sounding{{0xE0FFE0}, {0xE0FFE0}, {0x006000}, {0x40A040}};  // tone playing
