#pragma once
// Under X11 a window's frame is known only once the window manager has framed
// the mapped window. Before that, a window manager that speaks EWMH tells the
// frame it will give when asked (_NET_REQUEST_FRAME_EXTENTS). The question
// goes out as soon as the window exists and the answer is read when it is
// needed, so the manager answers while the window's controls are being made.
#include <chrono>
#include <cstdint>
#include <optional>

class QWidget;
struct xcb_connection_t;

// Border widths of a window's frame, in pixels.
struct FrameExtents {
  int left, right, top, bottom;
};

class FrameRequest {
 public:
  // Asks for the frame of this top-level widget, which creates its native
  // window (not mapped). Off X11, or without a window manager that answers
  // such requests, nothing is asked.
  explicit FrameRequest(QWidget& window);

  bool Asked() const { return connection_ != nullptr; }
  // The manager's answer, waited for until a few tens of milliseconds after
  // the question at most; none if nothing was asked or no answer came.
  std::optional<FrameExtents> Answer() const;

 private:
  QWidget& window_;
  xcb_connection_t* connection_ = nullptr;
  std::uint32_t windowId_ = 0;
  std::uint32_t extentsAtom_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};
