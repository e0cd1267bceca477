/*
 * Builds a QPushButton whose clicks reach onClick through HandlerOf, so a click after the control
 * is destroyed does nothing.
 */
#include "platform/toolkit/command_button.h"

#include <QPushButton>

#include "platform/qt_text.h"

CommandButton::CommandButton(Control& parent, std::string_view caption)
    : Control(new QPushButton(ToQString(caption),
                              parent.Widget())) {
  auto* button = static_cast<QPushButton*>(Widget());
  // Stops a focused button from taking over Enter, which stays with the SetDefault button.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, HandlerOf(*this, &CommandButton::onClick));
}

void CommandButton::SetDefault() { static_cast<QPushButton*>(Widget())->setDefault(true); }
