#pragma once
// Stores the tone's style as the user changes it, so that whatever ends the
// program (a crash, a kill, a power cut) the next start plays no louder than
// the user left it: a lower level is stored at once, any other change once a
// second has passed without a further one. The unload stores it once more,
// with the rest.
#include "engine/tone_style.h"
#include "platform/toolkit/timer.h"

struct StartUpState;

class StyleKeeper {
 public:
  // `state` (the store's names, and whether the file holds the style) must
  // outlive the keeper.
  explicit StyleKeeper(StartUpState& state);
  // Event thread: the style changed from `before` to `now`.
  void Changed(const ToneStyle& before, const ToneStyle& now);

 private:
  void Store();

  StartUpState& state_;
  ToneStyle style_;
  Timer quiet_{1000};  // a second without a change
};
