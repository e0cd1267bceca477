#pragma once
// A check box drawn as a push button that stays pressed in while on. Its
// click handler runs on every change of its value: a mouse click, Space, its
// access key, or a write by the program (inside the write, only on a change).
#include <functional>
#include <string_view>

#include "platform/toolkit/control.h"

class ToggleButton : public Control {
 public:
  ToggleButton(Control& parent, std::string_view caption);  // "&ON": Alt+O toggles

  int Value() const;  // 0 off, 1 on
  void SetValue(int value);

  std::function<void()> onClick;

 private:
  class Button;
  Button* button_;
};
