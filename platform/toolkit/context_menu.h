#pragma once
// What a window's context menu lists: submenus of choices and choices of its
// own, built afresh each time the menu opens so that the current choices are
// the ones marked.
#include <functional>
#include <string>
#include <variant>
#include <vector>

struct MenuChoice {
  std::string caption;
  std::string keys;  // the shortcut shown beside it ("F5"); it does not bind it
  enum class Mark { None, Unchecked, Checked } mark = Mark::None;
  std::function<void()> choose;
};

struct Submenu {
  std::string caption;
  std::vector<MenuChoice> choices;
};

using MenuEntry = std::variant<Submenu, MenuChoice>;
