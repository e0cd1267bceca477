#include "platform/toggle_button.h"

#include <QEvent>
#include <QPushButton>

class ToggleButton::Button : public QPushButton {
 public:
  Button(QWidget* parent, const QString& caption, ToggleButton& owner) : QPushButton(caption, parent) {
    setCheckable(true);
    connect(this, &QAbstractButton::toggled, this, [&owner] {
      if (owner.onClick) owner.onClick();
    });
  }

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
    : Control(new Button(parent.Widget(), QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                         *this)) {
  button_ = static_cast<Button*>(Widget());
}

int ToggleButton::Value() const { return button_->isChecked() ? 1 : 0; }

void ToggleButton::SetValue(int value) { button_->setChecked(value != 0); }
