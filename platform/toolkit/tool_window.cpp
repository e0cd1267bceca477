#include "platform/toolkit/tool_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

#include "platform/toolkit/key_codes.h"
#include "platform/toolkit/keyboard.h"
#include "platform/system/process.h"
#include "platform/qt_text.h"

class ToolWindow::Window : public QWidget {
 public:
  void Attach(ToolWindow& owner) { owner_ = Owner<ToolWindow>(owner); }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (ToolWindow* owner = owner_.Get()) owner->Close();
  }
  void paintEvent(QPaintEvent* e) override {
    QWidget::paintEvent(e);
    if (ToolWindow* owner = owner_.Get(); owner != nullptr && !owner->painted_) owner->FirstPainted();
  }

 private:
  Owner<ToolWindow> owner_;
};

// Sees every key press in the application and, while key preview is on, hands
// those meant for a control of this window to the window's handler first.
class ToolWindow::PreviewFilter : public QObject {
 public:
  explicit PreviewFilter(ToolWindow& owner) : owner_(owner) {}

 protected:
  bool eventFilter(QObject* target, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !owner_.keyPreview_ || !owner_.onKeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    // The event passes the filter once for each object it visits; act for the
    // focus widget only, and only in this window.
    if (widget == nullptr || widget != QApplication::focusWidget() || widget->window() != owner_.window_)
      return false;
    std::int16_t code = KeyCodeOf(*static_cast<QKeyEvent*>(e));
    if (code == 0) return false;
    owner_.onKeyPress(code);
    // Keys the handler passed on go now, before any key waiting in the queue.
    DeliverInjectedKeys();
    return false;  // the key goes on to the control, unchanged
  }

 private:
  ToolWindow& owner_;
};

ToolWindow::ToolWindow(int clientWidth, int clientHeight) : Control(new Window) {
  window_ = static_cast<Window*>(Widget());
  window_->Attach(*this);
  window_->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  window_->setAttribute(Qt::WA_QuitOnClose, true);  // a tool window clears it
  window_->setFixedSize(TwipsToPixels(clientWidth), TwipsToPixels(clientHeight));
  filter_ = new PreviewFilter(*this);
  qApp->installEventFilter(filter_);
}

ToolWindow::~ToolWindow() {
  qApp->removeEventFilter(filter_);
  delete filter_;
  delete window_;
}

void ToolWindow::SetCaption(std::string_view caption) {
  window_->setWindowTitle(ToQString(caption));
}
std::string ToolWindow::Caption() const { return window_->windowTitle().toStdString(); }

void ToolWindow::SetIcon(std::vector<IconImage> images) {
  if (!painted_) {
    icon_ = std::move(images);
    return;
  }
  QIcon icon;
  for (const IconImage& image : images) {
    if (image.argb.size() != static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size)) continue;
    // The pixmap takes its own copy of the pixels the image only points to.
    const QImage pixels(reinterpret_cast<const uchar*>(image.argb.data()), image.size, image.size,
                        QImage::Format_ARGB32_Premultiplied);
    icon.addPixmap(QPixmap::fromImage(pixels));
  }
  window_->setWindowIcon(icon);
}

void ToolWindow::FirstPainted() {
  painted_ = true;
  if (icon_.empty()) return;
  // Queued, so the icon goes to the window system after the painted window.
  QTimer::singleShot(0, window_, [this, images = std::move(icon_)]() mutable { SetIcon(std::move(images)); });
  icon_.clear();
}

int ToolWindow::Left() const { return window_->frameGeometry().left(); }
int ToolWindow::Top() const { return window_->frameGeometry().top(); }
void ToolWindow::Move(int left, int top) {
  // A window created early to ask for its frame is placed by its client area
  // until it is shown; put that inside the frame it will get.
  if (expectedFrame_ && window_->testAttribute(Qt::WA_WState_Created) && !window_->isVisible() &&
      window_->frameGeometry() == window_->geometry()) {
    window_->setGeometry(QRect(QPoint(left + expectedFrame_->left, top + expectedFrame_->top), window_->size()));
    return;
  }
  window_->move(left, top);
}

// Under X11 the frame is known only once the window manager has framed the
// mapped window. Before that, a window manager that speaks EWMH tells the frame
// it will give on request; without one, it is estimated as a common thin frame
// with a small caption.
namespace {
constexpr int kEstimatedBorder = 2;
constexpr int kEstimatedCaption = 20;
// Start-up waits no longer than this for the window manager's answer.
constexpr auto kFrameAnswerWait = std::chrono::milliseconds(50);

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

std::optional<ToolWindow::Frame> AskWindowManagerForFrame(QWidget& widget) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return std::nullopt;

  const char* const names[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
                               "_NET_FRAME_EXTENTS"};
  xcb_intern_atom_cookie_t cookies[4];
  for (int i = 0; i < 4; ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  xcb_atom_t atoms[4];
  for (int i = 0; i < 4; ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
    if (!reply) return std::nullopt;
    atoms[i] = reply->atom;
  }
  const auto [check, supported, request, extents] = atoms;
  const xcb_window_t root = RootWindow(c);
  if (root == XCB_WINDOW_NONE) return std::nullopt;

  // A window manager is running (its check window names itself) and answers the request.
  const auto manager = Property32(c, root, check, XCB_ATOM_WINDOW);
  if (manager.empty() || Property32(c, manager[0], check, XCB_ATOM_WINDOW) != manager) return std::nullopt;
  const auto features = Property32(c, root, supported, XCB_ATOM_ATOM);
  if (std::find(features.begin(), features.end(), request) == features.end()) return std::nullopt;

  const auto window = static_cast<xcb_window_t>(widget.winId());  // created now, not yet mapped
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);

  // The answer is the property set on our window. Qt's own event reader takes
  // the property's change notice, so the property itself is read until it is there.
  const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerWait;
  for (;;) {
    const auto values = Property32(c, window, extents, XCB_ATOM_CARDINAL);
    if (values.size() == 4) {
      // The manager counts device pixels; Qt's geometry is in scaled ones.
      const double ratio = widget.devicePixelRatioF();
      const auto scaled = [ratio](std::uint32_t v) { return static_cast<int>(std::lround(v / ratio)); };
      return ToolWindow::Frame{scaled(values[0]), scaled(values[1]), scaled(values[2]), scaled(values[3])};
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
}  // namespace

ToolWindow::Frame ToolWindow::ExpectedFrame() const {
  if (!expectedFrame_)
    expectedFrame_ = AskWindowManagerForFrame(*window_)
                         .value_or(Frame{kEstimatedBorder, kEstimatedBorder, kEstimatedBorder + kEstimatedCaption,
                                         kEstimatedBorder});
  return *expectedFrame_;
}

int ToolWindow::OuterWidth() const {
  const QRect frame = window_->frameGeometry();
  if (frame != window_->geometry()) return frame.width();
  const Frame expected = ExpectedFrame();
  return window_->width() + expected.left + expected.right;
}

int ToolWindow::OuterHeight() const {
  const QRect frame = window_->frameGeometry();
  if (frame != window_->geometry()) return frame.height();
  const Frame expected = ExpectedFrame();
  return window_->height() + expected.top + expected.bottom;
}

void ToolWindow::SetKeyPreview(bool on) { keyPreview_ = on; }
bool ToolWindow::KeyPreview() const { return keyPreview_; }

void ToolWindow::Show() { window_->show(); }

void ToolWindow::Close() {
  std::int16_t cancel = 0;
  if (onUnload) onUnload(cancel);
  EndProcess(0);
}
