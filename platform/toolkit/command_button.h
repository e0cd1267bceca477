#pragma once
// A push button whose click handler runs on a click, Space or Enter.
#include <functional>
#include <string_view>

#include "platform/toolkit/control.h"

class CommandButton : public Control {
 public:
  CommandButton(Control& parent, std::string_view caption);
  // In a dialog box: the button Enter presses wherever the focus is.
  void SetDefault();
  std::function<void()> onClick;
};
