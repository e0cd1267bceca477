/*
 * Acts as a user at the X display over one Xlib connection opened in the constructor. The root
 * window's substructure events let WaitForMap see any top-level window mapped after Drain has
 * emptied the queue. Follow then finds the frame round a client and listens on the client as well,
 * and Poll stamps the first unmap or destroy of each. Input is faked through XTest, with an XSync
 * after each event so that a time taken just after it falls after the server has it.
 */
#include "tests/support/screen_user.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/sink_recorder.h"

namespace {
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }  // a window gone while we ask about it
}  // namespace

ScreenUser::ScreenUser() : d_(XOpenDisplay(nullptr)) {
  if (d_ == nullptr) return;
  // Xlib's default handler would end the process on an error such as BadWindow from XQueryTree.
  XSetErrorHandler(IgnoreXErrors);
  root_ = DefaultRootWindow(d_);
  // Mapping and unmapping of top-level windows: the frames openbox puts round clients.
  XSelectInput(d_, root_, SubstructureNotifyMask);
  // The root's event selection takes effect before the constructor returns, so no later map is
  // missed.
  XSync(d_, False);
}

ScreenUser::~ScreenUser() {
  if (d_ != nullptr) XCloseDisplay(d_);
}

void ScreenUser::Drain() {
  XSync(d_, False);
  XEvent e;
  while (XPending(d_) > 0) XNextEvent(d_, &e);
}

std::optional<ScreenUser::Clock::time_point> ScreenUser::WaitForMap(ChildProcess& program,
                                                                     std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    while (XPending(d_) > 0) {
      XEvent e;
      XNextEvent(d_, &e);
      if (e.type == MapNotify) return Clock::now();
    }
    // A zero timeout only checks, so a program that dies without mapping ends the wait at once.
    if (program.WaitForExit(std::chrono::milliseconds(0))) return std::nullopt;
    pollfd fd{ConnectionNumber(d_), POLLIN, 0};
    // Waits at most 1 ms for the connection to become readable, so the loop neither spins nor
    // misses the deadline by much.
    poll(&fd, 1, 1);
  }
  return std::nullopt;
}

void ScreenUser::Follow(WindowId client) {
  client_ = client;
  frame_ = client;
  // Climbs from the client to the ancestor whose parent is the root, which is the frame; if
  // XQueryTree fails, frame_ stays the client.
  for (Window w = client;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d_, w, &root, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == root_ || parent == 0) {
      frame_ = w;
      break;
    }
    w = parent;
  }
  // The frame's unmap comes through the root's selection; the client's own needs this one.
  XSelectInput(d_, client_, StructureNotifyMask);
  XSync(d_, False);
  // Gone() then tells only of endings after this Follow.
  clientGone_.reset();
  frameGone_.reset();
}

void ScreenUser::Poll() {
  while (XPending(d_) > 0) {
    XEvent e;
    XNextEvent(d_, &e);
    Window w = 0;
    if (e.type == UnmapNotify) w = e.xunmap.window;
    if (e.type == DestroyNotify) w = e.xdestroywindow.window;
    if (w == 0) continue;
    if (w == client_ && !clientGone_) clientGone_ = Clock::now();
    if (w == frame_ && !frameGone_) frameGone_ = Clock::now();
  }
}

std::pair<int, int> ScreenUser::RootPosition(WindowId window) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d_, window, root_, 0, 0, &x, &y, &child);
  return {x, y};
}

void ScreenUser::MoveTo(int x, int y) {
  XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
  XSync(d_, False);
}

double ScreenUser::Click() {
  XTestFakeButtonEvent(d_, 1, True, CurrentTime);
  XSync(d_, False);
  // The button is held for 30 ms.
  usleep(30000);
  XTestFakeButtonEvent(d_, 1, False, CurrentTime);
  const double at = WallSeconds();
  XSync(d_, False);
  return at;
}

std::pair<ScreenUser::Clock::time_point, double> ScreenUser::PressKey(const char* keysym) {
  const KeyCode key = XKeysymToKeycode(d_, XStringToKeysym(keysym));
  XTestFakeKeyEvent(d_, key, True, CurrentTime);
  XSync(d_, False);
  const auto at = Clock::now();
  const double wall = WallSeconds();
  XTestFakeKeyEvent(d_, key, False, CurrentTime);
  XSync(d_, False);
  return {at, wall};
}
