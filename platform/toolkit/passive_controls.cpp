/*
 * Builds the controls that never take the focus over Qt widgets. Label and PictureBox use a
 * Clickable wrapper whose click callback is a HandlerOf for onClick, so a left-button release over
 * the widget calls the handler while the control lives.
 */
#include "platform/toolkit/passive_controls.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include "platform/qt_text.h"

namespace {
// Raises a click when the left button is released over the widget.
template <typename Base>
class Clickable : public Base {
 public:
  explicit Clickable(QWidget* parent) : Base(parent) {}
  std::function<void()> click;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release must land inside the widget, so pressing and then dragging off before letting go
    // raises no click.
    if (e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint()) && click) click();
  }
};
}  // namespace

Label::Label(Control& parent, std::string_view caption) : Control(new Clickable<QLabel>(parent.Widget())) {
  // The callback is set in the constructor body, once the control exists for the handler to track.
  static_cast<Clickable<QLabel>*>(Widget())->click = HandlerOf(*this, &Label::onClick);
  auto* label = static_cast<QLabel*>(Widget());
  label->setText(ToQString(caption));
  label->setFocusPolicy(Qt::NoFocus);
}

void Label::SetCaption(std::string_view caption) { static_cast<QLabel*>(Widget())->setText(ToQString(caption)); }
std::string Label::Caption() const { return static_cast<QLabel*>(Widget())->text().toStdString(); }

// Resizes the label to its text's size hint, so it belongs after SetCaption or SetFont.
void Label::FitToCaption() { Widget()->adjustSize(); }

void Label::SetBuddy(Control& control) { static_cast<QLabel*>(Widget())->setBuddy(control.Widget()); }

PictureBox::PictureBox(Control& parent) : Control(new Clickable<QWidget>(parent.Widget())) {
  static_cast<Clickable<QWidget>*>(Widget())->click = HandlerOf(*this, &PictureBox::onClick);
  Widget()->setFocusPolicy(Qt::NoFocus);
  Widget()->setAutoFillBackground(true);
}

Frame::Frame(Control& parent) : Control(new QFrame(parent.Widget())) {
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  frame->setFocusPolicy(Qt::NoFocus);
}
