#include "platform/toolkit/scroll_bar.h"

#include <QScrollBar>
#include <algorithm>

ScrollBar::ScrollBar(Control& parent) : Control(new QScrollBar(Qt::Horizontal, parent.Widget())) {
  bar_ = static_cast<QScrollBar*>(Widget());
  bar_->setTracking(false);
  // Clicking the bar takes the focus, so the frequency box is confirmed first.
  bar_->setFocusPolicy(Qt::StrongFocus);
  // The window's context menu, not the bar's own.
  bar_->setContextMenuPolicy(Qt::NoContextMenu);
  QObject::connect(bar_, &QScrollBar::valueChanged, bar_, HandlerOf(*this, &ScrollBar::onChange));
}

std::int16_t ScrollBar::Value() const { return static_cast<std::int16_t>(bar_->value()); }

void ScrollBar::SetValue(std::int32_t value) {
  bar_->setValue(std::clamp(value, bar_->minimum(), bar_->maximum()));
}

void ScrollBar::SetRange(std::int16_t minimum, std::int16_t maximum) { bar_->setRange(minimum, maximum); }
void ScrollBar::SetSmallChange(std::int16_t step) { bar_->setSingleStep(step); }
void ScrollBar::SetLargeChange(std::int16_t step) { bar_->setPageStep(step); }
std::int16_t ScrollBar::LargeChange() const { return static_cast<std::int16_t>(bar_->pageStep()); }
