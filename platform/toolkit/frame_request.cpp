#include "platform/toolkit/frame_request.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {
// Start-up waits no longer than this for the window manager's answer.
constexpr auto kAnswerWait = std::chrono::milliseconds(50);

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The 32-bit values of a window's property; none if it has none or the window is gone.
std::vector<std::uint32_t> Property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr), &std::free);
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The root window of the screen named by DISPLAY, the one Qt opened.
xcb_window_t RootWindow(xcb_connection_t* c) {
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  if (const char* name = std::getenv("DISPLAY"); name == nullptr || !xcb_parse_display(name, &host, &display, &screen))
    screen = 0;
  std::free(host);
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it), --screen)
    if (screen == 0) return it.data->root;
  return XCB_WINDOW_NONE;
}
}  // namespace

FrameRequest::FrameRequest(QWidget& window) : window_(window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return;

  const char* const names[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
                               "_NET_FRAME_EXTENTS"};
  xcb_intern_atom_cookie_t cookies[4];
  for (int i = 0; i < 4; ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  xcb_atom_t atoms[4];
  bool named = true;
  for (int i = 0; i < 4; ++i) {  // every reply is taken, so none is left behind
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
    named = named && reply != nullptr;
    atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  if (!named) return;
  const auto [check, supported, request, extents] = atoms;
  const xcb_window_t root = RootWindow(c);
  if (root == XCB_WINDOW_NONE) return;

  // A window manager is running (its check window names itself) and answers the request.
  const auto manager = Property32(c, root, check, XCB_ATOM_WINDOW);
  if (manager.empty() || Property32(c, manager[0], check, XCB_ATOM_WINDOW) != manager) return;
  const auto features = Property32(c, root, supported, XCB_ATOM_ATOM);
  if (std::find(features.begin(), features.end(), request) == features.end()) return;

  windowId_ = static_cast<xcb_window_t>(window.winId());  // created now, not yet mapped
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = windowId_;
  message.type = request;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
  connection_ = c;
  extentsAtom_ = extents;
  deadline_ = std::chrono::steady_clock::now() + kAnswerWait;
}

std::optional<FrameExtents> FrameRequest::Answer() const {
  if (!Asked()) return std::nullopt;
  // The answer is the property set on our window. Qt's own event reader takes
  // the property's change notice, so the property itself is read until it is there.
  for (;;) {
    const auto values = Property32(connection_, windowId_, extentsAtom_, XCB_ATOM_CARDINAL);
    if (values.size() == 4) {
      // The manager counts device pixels; Qt's geometry is in scaled ones.
      const double ratio = window_.devicePixelRatioF();
      const auto scaled = [ratio](std::uint32_t v) { return static_cast<int>(std::lround(v / ratio)); };
      return FrameExtents{scaled(values[0]), scaled(values[1]), scaled(values[2]), scaled(values[3])};
    }
    if (std::chrono::steady_clock::now() >= deadline_) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
