/*
 * Sounds the alert through a replaceable hook: once a replacement is set, Beep calls it instead of
 * Qt's beep.
 */
#include "platform/toolkit/beep.h"

#include <QApplication>
#include <utility>

namespace {
std::function<void()>& BeepOverride() {
  static std::function<void()> beep;
  return beep;
}
}  // namespace

void Beep() {
  if (BeepOverride()) return BeepOverride()();
  QApplication::beep();
}

void ReplaceBeep(std::function<void()> beep) { BeepOverride() = std::move(beep); }
