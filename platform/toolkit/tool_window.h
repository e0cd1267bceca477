#pragma once
// A fixed-size tool window with only a close button. With key preview on, its
// key handler sees each character key before the control that has the focus.
// Closing it, by its close button or by Close(), runs the unload handler and
// then ends the process: control never comes back.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/control.h"

class ToolWindow : public Control {
 public:
  ToolWindow(int clientWidth, int clientHeight);  // twips
  ~ToolWindow() override;

  void SetCaption(std::string_view caption);
  std::string Caption() const;
  void SetIconFile(std::string_view path);

  // Position of the outer frame on the screen, in pixels.
  int Left() const;
  int Top() const;
  void Move(int left, int top);
  // Outer size, frame and caption included, in pixels. Before the window is
  // first shown, its frame is the one an X11 window manager says it will give
  // (asked once, waiting a few tens of milliseconds at most), else an estimate.
  int OuterWidth() const;
  int OuterHeight() const;

  void SetKeyPreview(bool on);
  bool KeyPreview() const;

  void Show();
  [[noreturn]] void Close();

  std::function<void(std::int16_t& code)> onKeyPress;  // the code is only read
  std::function<void(std::int16_t& cancel)> onUnload;

  // Border widths of the outer frame, in pixels.
  struct Frame {
    int left, right, top, bottom;
  };

 private:
  class Window;
  class PreviewFilter;
  Window* window_;
  PreviewFilter* filter_;
  std::string iconFile_;  // set once the window has been shown
  bool keyPreview_ = true;
  // The frame the window will get, asked for once, while it is not yet shown.
  Frame ExpectedFrame() const;
  mutable std::optional<Frame> expectedFrame_;
};
