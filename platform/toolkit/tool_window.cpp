#include "platform/toolkit/tool_window.h"

#include <QApplication>
#include <QSessionManager>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <variant>
#include <xcb/xcb.h>

#include "platform/toolkit/key_codes.h"
#include "platform/toolkit/keyboard.h"
#include "platform/toolkit/qt_icon.h"
#include "platform/toolkit/window_loss.h"
#include "platform/system/process.h"
#include "platform/qt_text.h"

namespace {
// The window exit() closes, and the thread it lives on.
ToolWindow* windowAtExit = nullptr;
std::thread::id windowThread;

void AddChoice(QMenu& menu, const MenuChoice& choice) {
  QAction* action = menu.addAction(ToQString(choice.caption));
  if (!choice.keys.empty()) action->setShortcut(QKeySequence(ToQString(choice.keys)));
  // Shown beside the choice only: the window's own shortcut does the work.
  action->setShortcutContext(Qt::WidgetShortcut);
  action->setCheckable(choice.mark != MenuChoice::Mark::None);
  action->setChecked(choice.mark == MenuChoice::Mark::Checked);
  QObject::connect(action, &QAction::triggered, &menu, [choose = choice.choose] {
    NoteActivity();
    if (choose) choose();
  });
}
}  // namespace

class ToolWindow::Window : public QWidget {
 public:
  void Attach(ToolWindow& owner) { owner_ = Owner<ToolWindow>(owner); }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (ToolWindow* owner = owner_.Get()) owner->Close();
  }
  // Reaches here from every child that has no menu of its own.
  void contextMenuEvent(QContextMenuEvent* e) override {
    ToolWindow* owner = owner_.Get();
    if (owner == nullptr || !owner->onContextMenu) return e->ignore();
    NoteActivity();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& entry : owner->onContextMenu()) {
      if (const auto* choice = std::get_if<MenuChoice>(&entry)) {
        AddChoice(*menu, *choice);
        continue;
      }
      const Submenu& submenu = std::get<Submenu>(entry);
      QMenu* sub = menu->addMenu(ToQString(submenu.caption));
      for (const MenuChoice& choice : submenu.choices) AddChoice(*sub, choice);
    }
    menu->popup(e->globalPos());
    e->accept();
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
  frameRequest_ = std::make_unique<FrameRequest>(*window_);  // answered while the controls are made
  lossWatch_ = std::make_unique<WindowLossWatch>(*window_, [this] { Close(); });
  // The session is ending: the program ends with it, as if closed, before the
  // session manager has to kill it.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, window_, [this](QSessionManager&) { Close(); });
  // Shift+F10 opens the menu wherever the Menu key does: the focus widget's
  // own (the frequency box's editing menu), else the window's.
  AddShortcut("Shift+F10", [this] {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != window_) target = window_;
    const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);  // unanswered, it goes on to the parents
  });
}

ToolWindow::~ToolWindow() {
  if (windowAtExit == this) windowAtExit = nullptr;
  lossWatch_.reset();  // the window's own end below is not a loss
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
  window_->setWindowIcon(IconFromImages(images));
}

void ToolWindow::FirstPainted() {
  painted_ = true;
  if (icon_.empty()) return;
  // Queued, so the icon goes to the window system after the painted window.
  QTimer::singleShot(0, window_, [this, images = std::move(icon_)]() mutable { SetIcon(std::move(images)); });
  icon_.clear();
}

// Before the window manager has framed the mapped window, Qt may not know
// the frame yet and read the client area's corner as the frame's: an ending
// then would store a place off by the caption and the border.
bool ToolWindow::Placed() const {
  if (placed_) return true;
  const QWindow* handle = window_->windowHandle();
  if (handle == nullptr || !handle->isExposed()) return false;
  const FrameExtents frame = ExpectedFrame();
  const bool frameless = !frameRequest_->Asked() || (frame.left | frame.right | frame.top | frame.bottom) == 0;
  placed_ = frameless || window_->frameGeometry() != window_->geometry();
  return placed_;
}

int ToolWindow::Left() const { return asked_ && !Placed() ? asked_->left : window_->frameGeometry().left(); }
int ToolWindow::Top() const { return asked_ && !Placed() ? asked_->top : window_->frameGeometry().top(); }
void ToolWindow::Move(int left, int top) {
  asked_ = Position{left, top};
  // A window created early to ask for its frame is placed by its client area
  // until it is shown; put that inside the frame it will get.
  if (frameRequest_->Asked() && !window_->isVisible() && window_->frameGeometry() == window_->geometry()) {
    const FrameExtents frame = ExpectedFrame();
    window_->setGeometry(QRect(QPoint(left + frame.left, top + frame.top), window_->size()));
    return;
  }
  window_->move(left, top);
}

// Without a window manager's answer, the frame is estimated as a common thin
// frame with a small caption.
namespace {
constexpr int kEstimatedBorder = 2;
constexpr int kEstimatedCaption = 20;
}  // namespace

FrameExtents ToolWindow::ExpectedFrame() const {
  if (!expectedFrame_)
    expectedFrame_ = frameRequest_->Answer().value_or(
        FrameExtents{kEstimatedBorder, kEstimatedBorder, kEstimatedBorder + kEstimatedCaption, kEstimatedBorder});
  return *expectedFrame_;
}

int ToolWindow::OuterWidth() const {
  const QRect frame = window_->frameGeometry();
  if (frame != window_->geometry()) return frame.width();
  const FrameExtents expected = ExpectedFrame();
  return window_->width() + expected.left + expected.right;
}

int ToolWindow::OuterHeight() const {
  const QRect frame = window_->frameGeometry();
  if (frame != window_->geometry()) return frame.height();
  const FrameExtents expected = ExpectedFrame();
  return window_->height() + expected.top + expected.bottom;
}

void ToolWindow::AddShortcut(std::string_view keys, std::function<void()> handler) {
  auto* shortcut = new QShortcut(QKeySequence(ToQString(keys)), window_);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, window_, [handler = std::move(handler)] {
    NoteActivity();
    handler();
  });
}

void ToolWindow::SetKeyPreview(bool on) { keyPreview_ = on; }
bool ToolWindow::KeyPreview() const { return keyPreview_; }

void ToolWindow::Show() { window_->show(); }

void ToolWindow::Hide() {
  if (displayLost_ || lossWatch_->Lost()) return;  // nothing on the screen to take off
  window_->hide();
  // Flushed rather than synced: a sync would run the event loop, and with it
  // handlers, in the middle of the unload.
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>(); x11 != nullptr && x11->connection())
    xcb_flush(x11->connection());
}

void ToolWindow::Close() { CloseWithStatus(0); }

void ToolWindow::CloseAtExit() {
  windowThread = std::this_thread::get_id();
  windowAtExit = this;
  [[maybe_unused]] static const int registered = std::atexit(CloseOpenWindowAtExit);
}

void ToolWindow::CloseOpenWindowAtExit() {
  if (windowAtExit == nullptr) return;
  if (std::this_thread::get_id() != windowThread) std::_Exit(1);  // the window is not this thread's to touch
  windowAtExit->displayLost_ = true;
  windowAtExit->CloseWithStatus(1);
}

void ToolWindow::CloseWithStatus(int status) {
  // The unload runs no event loop, so nothing should close the window again
  // while it runs; should anything, the process ends rather than unloading twice.
  if (closing_) EndProcess(status);
  closing_ = true;
  if (onUnload) onUnload(status);
  EndProcess(status);
}
