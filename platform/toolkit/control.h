#pragma once
// The common ground of the window toolkit layer: geometry in twips and the
// base of every control. The panel reaches Qt only through this folder, and
// no header here that the panel includes pulls in Qt.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/toolkit/activity.h"
#include "platform/toolkit/look.h"

class QWidget;

// Geometry is given in twips: 1440 to the inch of the screen's logical
// resolution, so 15 twips to a device-independent pixel; Qt's high-DPI
// scaling does the rest.
inline constexpr int kTwipsPerPixel = 15;
int TwipsToPixels(int twips);

class Control;
// Tab moves the focus through these controls in this order.
void SetTabOrder(std::initializer_list<Control*> controls);

class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  void Place(int left, int top, int width, int height);  // in twips
  void SetFont(const Font& font);
  // The tip also becomes the description a screen reader gives.
  void SetToolTip(std::string_view text);
  // What a screen reader calls the control.
  void SetAccessibleName(std::string_view name);
  // What a screen reader says of the control besides its name (a tool tip
  // sets this too).
  void SetAccessibleDescription(std::string_view text);
  void SetVisible(bool visible);
  bool Visible() const;
  void SetBackColour(Colour colour);
  void SetForeColour(Colour colour);
  Colour BackColour() const;
  Colour ForeColour() const;
  void SetFocus();
  bool HasFocus() const;

  QWidget* Widget() const { return widget_; }

 protected:
  explicit Control(QWidget* widget) : widget_(widget) {}

  // The one way back from a widget to the control that owns it. A widget
  // outlives its control (the parent window deletes it later) and can still
  // see events on the way, such as the focus leaving it; from the moment the
  // control is destroyed, Get() gives nullptr and no handler of it runs.
  // Take it in the derived constructor's body, once the control exists.
  template <typename Derived>
  class Owner {
   public:
    Owner() = default;  // owned by nobody yet
    explicit Owner(Derived& control) : alive_(control.alive_), control_(&control) {}
    Derived* Get() const { return alive_ != nullptr && *alive_ ? control_ : nullptr; }

   private:
    std::shared_ptr<const bool> alive_;
    Derived* control_ = nullptr;
  };

  // A call of one of the control's handlers that does nothing once the
  // control is gone or while the handler is unset.
  template <typename Derived, typename... Args>
  static std::function<void(Args...)> HandlerOf(Derived& control, std::function<void(Args...)> Derived::*handler) {
    return [owner = Owner<Derived>(control), handler](Args... args) {
      NoteActivity();
      if (Derived* self = owner.Get(); self != nullptr && self->*handler) (self->*handler)(args...);
    };
  }

 private:
  QWidget* widget_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
