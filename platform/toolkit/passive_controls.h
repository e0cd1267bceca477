#pragma once
// The controls that show but never take the focus: a label, a picture box
// (the coloured display behind the frequency) and a frame around the buttons.
#include <functional>
#include <string>
#include <string_view>

#include "platform/toolkit/control.h"

class Label : public Control {
 public:
  Label(Control& parent, std::string_view caption);  // transparent, sized to its caption
  void FitToCaption();
  void SetCaption(std::string_view caption);  // also what a screen reader reads
  std::string Caption() const;
  // The control the label names, for screen readers.
  void SetBuddy(Control& control);
  std::function<void()> onClick;
};

class PictureBox : public Control {
 public:
  explicit PictureBox(Control& parent);
  std::function<void()> onClick;
};

class Frame : public Control {
 public:
  explicit Frame(Control& parent);
};
