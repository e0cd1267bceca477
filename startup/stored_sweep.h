#pragma once
// The last sweep as the settings file keeps it, in the command line's words.
// A file that holds none of its keys holds no sweep; a key that is missing
// or garbled reads as its default (20:20000:10, log, once, continuous).
#include <optional>
#include <string>

#include "engine/sweep_plan.h"

std::optional<SweepPlan> SweepFromSettings(const std::optional<std::string>& span,
                                           const std::optional<std::string>& scale,
                                           const std::optional<std::string>& repeat,
                                           const std::optional<std::string>& steps);
