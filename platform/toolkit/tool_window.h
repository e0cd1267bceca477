#pragma once
// A fixed-size tool window with only a close button. With key preview on, its
// key handler sees each character key before the control that has the focus.
// Closing it, by its close button or by Close(), runs the unload handler and
// then ends the process: control never comes back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/control.h"
#include "platform/toolkit/frame_request.h"

// One image of an icon: size by size pixels, row by row, each 0xAARRGGBB
// with the colour premultiplied by alpha.
struct IconImage {
  int size;
  std::vector<std::uint32_t> argb;
};

class ToolWindow : public Control {
 public:
  ToolWindow(int clientWidth, int clientHeight);  // twips
  ~ToolWindow() override;

  void SetCaption(std::string_view caption);
  std::string Caption() const;
  // The icon, in one image for each size it comes in. The first paint does
  // not need it: the window takes it just after that paint.
  void SetIcon(std::vector<IconImage> images);

  // Position of the outer frame on the screen, in pixels.
  int Left() const;
  int Top() const;
  void Move(int left, int top);
  // Outer size, frame and caption included, in pixels. Before the window is
  // first shown, its frame is the one an X11 window manager says it will give
  // (asked when the window is made, waiting a few tens of milliseconds at most
  // from then), else an estimate.
  int OuterWidth() const;
  int OuterHeight() const;

  void SetKeyPreview(bool on);
  bool KeyPreview() const;

  void Show();
  [[noreturn]] void Close();

  std::function<void(std::int16_t& code)> onKeyPress;  // the code is only read
  std::function<void(std::int16_t& cancel)> onUnload;

 private:
  class Window;
  class PreviewFilter;
  Window* window_;
  PreviewFilter* filter_;
  std::vector<IconImage> icon_;  // taken once the window has been painted
  bool painted_ = false;
  void FirstPainted();
  bool keyPreview_ = true;
  // The frame the window will get, while it is not yet shown.
  FrameExtents ExpectedFrame() const;
  std::unique_ptr<FrameRequest> frameRequest_;
  mutable std::optional<FrameExtents> expectedFrame_;
};
