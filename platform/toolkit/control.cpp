/*
 * Implements the Control base: setters turn twips into pixels and toolkit values into Qt's, then
 * apply them to the wrapped widget. Colours go through the palette role that the widget paints
 * with. Destruction clears the shared alive flag, so handlers made by HandlerOf stop running.
 */
#include "platform/toolkit/control.h"

#include <QPalette>
#include <QString>
#include <QWidget>
#include <cmath>

#include "platform/toolkit/qt_font.h"
#include "platform/qt_text.h"

Control::~Control() { *alive_ = false; }

// Rounds to the nearest pixel: 20 twips is 1.33 and gives 1 pixel, while 23 twips is 1.53 and
// gives 2.
int TwipsToPixels(int twips) { return static_cast<int>(std::lround(twips / static_cast<double>(kTwipsPerPixel))); }

void Control::Place(int left, int top, int width, int height) {
  widget_->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

void Control::SetFont(const Font& font) { widget_->setFont(QtFont(font)); }

void Control::SetToolTip(std::string_view text) {
  widget_->setToolTip(ToQString(text));
  // The description is trimmed, so a tip padded with spaces is read without them.
  widget_->setAccessibleDescription(ToQString(text).trimmed());
}

void Control::SetAccessibleName(std::string_view name) { widget_->setAccessibleName(ToQString(name)); }
void Control::SetAccessibleDescription(std::string_view text) { widget_->setAccessibleDescription(ToQString(text)); }

void Control::SetVisible(bool visible) { widget_->setVisible(visible); }
// Visibility is judged against the parent, so a control set visible counts as visible while its
// window is still hidden.
bool Control::Visible() const { return widget_->isVisibleTo(widget_->parentWidget()); }

namespace {
// Each kind of widget paints its face from a different palette role.
QPalette::ColorRole BackRole(const QWidget* w) {
  return w->inherits("QLineEdit") ? QPalette::Base : QPalette::Window;
}
QPalette::ColorRole ForeRole(const QWidget* w) {
  return w->inherits("QLineEdit") ? QPalette::Text : QPalette::WindowText;
}
}  // namespace

void Control::SetBackColour(Colour colour) {
  QPalette p = widget_->palette();
  p.setColor(BackRole(widget_), QColor::fromRgb(colour.rgb));
  widget_->setPalette(p);
  // A line edit already fills its Base role; other widgets paint no background without auto-fill.
  if (!widget_->inherits("QLineEdit")) widget_->setAutoFillBackground(true);
}

void Control::SetForeColour(Colour colour) {
  QPalette p = widget_->palette();
  p.setColor(ForeRole(widget_), QColor::fromRgb(colour.rgb));
  widget_->setPalette(p);
}

// The mask drops the alpha byte, so the colour reads back as plain 24-bit RGB.
Colour Control::BackColour() const { return {widget_->palette().color(BackRole(widget_)).rgb() & 0xffffffu}; }
Colour Control::ForeColour() const { return {widget_->palette().color(ForeRole(widget_)).rgb() & 0xffffffu}; }

void Control::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }
bool Control::HasFocus() const { return widget_->hasFocus(); }

void SetTabOrder(std::initializer_list<Control*> controls) {
  const Control* previous = nullptr;
  for (Control* c : controls) {
    // A control that takes no focus is given StrongFocus so Tab can reach it; any other policy is
    // kept.
    c->Widget()->setFocusPolicy(c->Widget()->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus : c->Widget()->focusPolicy());
    // Each control is chained after the one before it; the first only starts the chain.
    if (previous != nullptr) QWidget::setTabOrder(previous->Widget(), c->Widget());
    previous = c;
  }
}
