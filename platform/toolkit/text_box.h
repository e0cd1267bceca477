#pragma once
// A single-line text box whose writes behave as the panel's handlers expect:
// a write by the program raises the change handler at once, inside the write,
// and only when the text really changes, with the caret at 0.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/toolkit/control.h"

class TextBox : public Control {
 public:
  explicit TextBox(Control& parent);

  // The text, one char per character: ASCII as it is, anything else as 0x7F,
  // which no number contains, so that caret positions still count characters.
  std::string Text() const;
  void SetText(std::string_view text);

  int CaretPosition() const;
  void SetCaret(int position);  // past the end: the end; below 0: not taken
  void Select(int start, int length);

  void SetMaxLength(int characters);
  void SetAlignRight();
  void SetBorderless();

  std::function<void()> onChange;                  // every change, by the user or the program
  // A change by the user that no key press brought (the box's own menu, a
  // middle-click paste, a drop); raised just before its onChange.
  std::function<void()> onUntypedEdit;
  std::function<void(std::int16_t& code)> onKeyPress;  // set code to 0 to swallow the key
  std::function<void()> onGotFocus;
  std::function<void()> onLostFocus;

 private:
  class Edit;
  Edit* edit_;
};
