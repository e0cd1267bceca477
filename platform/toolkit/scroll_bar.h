#pragma once
// A horizontal scroll bar of 16-bit values. Its change handler runs when the
// value changes: an arrow click, a click in the track, the end of a drag (not
// the positions passed while dragging), or a write by the program.
#include <cstdint>
#include <functional>

#include "platform/toolkit/control.h"

class QScrollBar;

class ScrollBar : public Control {
 public:
  explicit ScrollBar(Control& parent);

  std::int16_t Value() const;
  // The bar takes no value outside its range: one beyond it stops at the end.
  void SetValue(std::int32_t value);
  void SetRange(std::int16_t minimum, std::int16_t maximum);
  void SetSmallChange(std::int16_t step);
  void SetLargeChange(std::int16_t step);
  std::int16_t LargeChange() const;

  std::function<void()> onChange;

 private:
  QScrollBar* bar_;
};
