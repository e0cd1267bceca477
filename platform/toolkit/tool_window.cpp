#include "platform/toolkit/tool_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QWidget>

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

void ToolWindow::SetIconFile(std::string_view path) {
  window_->setWindowIcon(QIcon(ToQString(path)));
}

int ToolWindow::Left() const { return window_->frameGeometry().left(); }
int ToolWindow::Top() const { return window_->frameGeometry().top(); }
void ToolWindow::Move(int left, int top) { window_->move(left, top); }

// Under X11 the frame is known only once the window manager has framed the
// mapped window; until then it is estimated as a common thin frame with a
// small caption.
namespace {
constexpr int kEstimatedBorder = 2;
constexpr int kEstimatedCaption = 20;
}  // namespace

int ToolWindow::OuterWidth() const {
  const QRect frame = window_->frameGeometry();
  if (frame != window_->geometry()) return frame.width();
  return window_->width() + 2 * kEstimatedBorder;
}

int ToolWindow::OuterHeight() const {
  const QRect frame = window_->frameGeometry();
  if (frame != window_->geometry()) return frame.height();
  return window_->height() + 2 * kEstimatedBorder + kEstimatedCaption;
}

void ToolWindow::SetKeyPreview(bool on) { keyPreview_ = on; }
bool ToolWindow::KeyPreview() const { return keyPreview_; }

void ToolWindow::Show() { window_->show(); }

void ToolWindow::Close() {
  std::int16_t cancel = 0;
  if (onUnload) onUnload(cancel);
  EndProcess(0);
}
