#pragma once
// A drop-down list of fixed choices; the arrow keys step through them.
#include <string_view>

#include "platform/toolkit/control.h"

class ComboBox : public Control {
 public:
  explicit ComboBox(Control& parent);

  void AddItem(std::string_view caption);
  int Index() const;  // the chosen item, from 0
  void SetIndex(int index);
};
