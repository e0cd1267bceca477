#pragma once
// A small dialog box over a window, modal to that window alone: the window's
// timers and its sound go on while it is open. Enter presses its default
// button wherever its focus is; Esc and its close button close it unchanged.
#include <string_view>

#include "platform/toolkit/control.h"

class DialogBox : public Control {
 public:
  DialogBox(Control& owner, int clientWidth, int clientHeight);  // twips

  void SetCaption(std::string_view caption);
  // Shows it over its window with the focus on `first`, and returns at once.
  void Open(Control& first);
  void Close();
  bool IsOpen() const;
};
