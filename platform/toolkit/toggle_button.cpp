#include "platform/toolkit/toggle_button.h"

#include <QEvent>
#include <QPushButton>

#include "platform/qt_text.h"

class ToggleButton::Button : public QPushButton {
 public:
  Button(QWidget* parent, const QString& caption) : QPushButton(caption, parent) { setCheckable(true); }

 protected:
  // Qt animates an access key's click and toggles 150 ms later; the panel
  // expects the toggle at once, like a click.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut) {
      setFocus(Qt::ShortcutFocusReason);
      toggle();
      return true;
    }
    return QPushButton::event(e);
  }
};

ToggleButton::ToggleButton(Control& parent, std::string_view caption)
    : Control(new Button(parent.Widget(), ToQString(caption))) {
  button_ = static_cast<Button*>(Widget());
  QObject::connect(button_, &QAbstractButton::toggled, button_, HandlerOf(*this, &ToggleButton::onClick));
}

int ToggleButton::Value() const { return button_->isChecked() ? 1 : 0; }

void ToggleButton::SetValue(int value) { button_->setChecked(value != 0); }
