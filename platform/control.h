#pragma once
// The common ground of the window toolkit layer: colours, fonts, geometry in
// twips, and the base of every control. The panel reaches Qt only through
// this folder.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class QWidget;

// 24-bit RGB, as #RRGGBB.
struct Colour {
  std::uint32_t rgb;
  bool operator==(const Colour&) const = default;
};

struct Font {
  std::string face;
  double points;
  bool bold = false;
};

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
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  void Place(int left, int top, int width, int height);  // in twips
  void SetFont(const Font& font);
  void SetToolTip(std::string_view text);
  void SetBackColour(Colour colour);
  void SetForeColour(Colour colour);
  Colour BackColour() const;
  Colour ForeColour() const;
  void SetFocus();
  bool HasFocus() const;

  QWidget* Widget() const { return widget_; }

 protected:
  explicit Control(QWidget* widget) : widget_(widget) {}

 private:
  QWidget* widget_;
};
