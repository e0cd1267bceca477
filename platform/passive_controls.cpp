/*
 * Builds the label, picture box and frame over Qt widgets; none of them takes the focus. Labels
 * and picture boxes raise their onClick when the left button is released over them.
 */
#include "platform/passive_controls.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {
// Raises a click when the left button is released over the widget.
template <typename Base>
class Clickable : public Base {
 public:
  // Holds a reference to the owner's onClick, so a handler assigned after construction is the one
  // called.
  Clickable(QWidget* parent, std::function<void()>& onClick) : Base(parent), onClick_(onClick) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release outside the widget, as after dragging off it, raises nothing.
    if (e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()>& onClick_;
};
}  // namespace

Label::Label(Control& parent, std::string_view caption) : Control(new Clickable<QLabel>(parent.Widget(), onClick)) {
  auto* label = static_cast<QLabel*>(Widget());
  label->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  label->setFocusPolicy(Qt::NoFocus);
}

void Label::FitToCaption() { Widget()->adjustSize(); }

PictureBox::PictureBox(Control& parent) : Control(new Clickable<QWidget>(parent.Widget(), onClick)) {
  Widget()->setFocusPolicy(Qt::NoFocus);
  // The plain widget then paints its palette's background colour.
  Widget()->setAutoFillBackground(true);
}

Frame::Frame(Control& parent) : Control(new QFrame(parent.Widget())) {
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  frame->setFocusPolicy(Qt::NoFocus);
}
