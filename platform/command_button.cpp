/*
 * Wraps a push button whose clicks raise onClick, which is checked at each click and so can be set
 * after construction.
 */
#include "platform/command_button.h"

#include <QPushButton>

CommandButton::CommandButton(Control& parent, std::string_view caption)
    : Control(new QPushButton(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                              parent.Widget())) {
  auto* button = static_cast<QPushButton*>(Widget());
  // The button does not become the Enter default when focused; SetDefault decides that.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, [this] {
    if (onClick) onClick();
  });
}
