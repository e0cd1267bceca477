#pragma once
// A fixed-size tool window with only a close button. With key preview on, its
// key handler sees each character key before the control that has the focus.
// Closing it runs the unload handler, which ends the process: control never
// comes back. Every way the window can end closes it: its close button or the
// window manager's close, Close(), the window destroyed by another client, and
// the end of the desktop session.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/context_menu.h"
#include "platform/toolkit/control.h"
#include "platform/toolkit/frame_request.h"
#include "platform/toolkit/icon_image.h"

class WindowLossWatch;

class ToolWindow : public Control {
 public:
  ToolWindow(int clientWidth, int clientHeight);  // twips
  ~ToolWindow() override;

  void SetCaption(std::string_view caption);
  std::string Caption() const;
  // The icon, in one image for each size it comes in. The first paint does
  // not need it: the window takes it just after that paint.
  void SetIcon(std::vector<IconImage> images);

  // Position of the outer frame on the screen, in pixels. Until the window
  // has been placed on the screen (mapped, and framed by the window manager
  // when one frames it), the position last asked for with Move.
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
  // Takes the window off the screen at once (the X server is told before this
  // returns); for the unload, which may go on a while after the user has seen
  // the program end.
  void Hide();
  [[noreturn]] void Close();
  // From now until the window is destroyed, exit() closes it first, with
  // status 1 and nothing left to take off the screen: Qt calls exit(1) when
  // its connection to the X server breaks. exit() destroys the static objects
  // built after this call before it runs the unload, so call it once all the
  // unload uses is built. An exit() from any thread but this one ends the
  // process at once with status 1, leaving the window alone.
  void CloseAtExit();

  // Runs `handler` whenever the keys ("F5", "Shift+F5") are pressed in the
  // window, wherever its focus is; they then go to no control.
  void AddShortcut(std::string_view keys, std::function<void()> handler);

  std::function<void(std::int16_t& code)> onKeyPress;  // the code is only read
  // The context menu of the right mouse button or the menu key, anywhere in
  // the window but in a control with a menu of its own (a text box); asked
  // for its entries each time it opens. Unset: no menu.
  std::function<std::vector<MenuEntry>()> onContextMenu;
  // The unload: given the status the process is to end with, it ends the
  // process itself (the window ends it after a handler that returns).
  std::function<void(int status)> onUnload;

 private:
  class Window;
  class PreviewFilter;
  Window* window_;
  PreviewFilter* filter_;
  std::unique_ptr<WindowLossWatch> lossWatch_;
  bool closing_ = false;
  bool displayLost_ = false;
  [[noreturn]] void CloseWithStatus(int status);
  static void CloseOpenWindowAtExit();
  std::vector<IconImage> icon_;  // taken once the window has been painted
  bool painted_ = false;
  void FirstPainted();
  bool keyPreview_ = true;
  // The frame the window will get, while it is not yet shown.
  FrameExtents ExpectedFrame() const;
  struct Position {
    int left, top;
  };
  std::optional<Position> asked_;
  mutable bool placed_ = false;
  bool Placed() const;
  std::unique_ptr<FrameRequest> frameRequest_;
  mutable std::optional<FrameExtents> expectedFrame_;
};
