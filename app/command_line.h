#pragma once
// What the arguments ask for: help, the version, a mistake, or a run with the
// frequency text. Options follow GNU usage; everything else is the frequency,
// all arguments joined by single spaces as the start-up reads it.
#include <optional>
#include <string>
#include <vector>

#include "engine/sweep_plan.h"

#include "startup/start_up.h"

struct CommandLine {
  enum class Action { Run, Help, Version, UnknownOption, BadValue };
  Action action = Action::Run;
  std::string frequencyText;  // for Run
  StyleRequest style;         // for Run: --level, --channels, --waveform, --one-period
  std::optional<SweepPlan> sweep;  // for Run: --sweep with --sweep-scale, --sweep-repeat, --sweep-steps
  std::string option;         // for UnknownOption: the argument as given
  std::string error;          // for BadValue: the line for stderr, the value escaped
};

// --one-period, --level DB, --channels MODE, --waveform NAME, --sweep
// FROM:TO:SECONDS, --sweep-scale, --sweep-repeat and --sweep-steps (each also
// written --level=DB) may stand anywhere and are taken out of the frequency
// text; the value is the next argument whatever it looks like, so
// "--level -20" is a level, and the last of one option given twice counts. Of
// the other options the first decides: --help/-h, --version/-V, an unknown
// one (an argument starting with '-' and a letter or a second '-'), or a
// value that is missing or not one the option takes. A sign before a number
// ("-5", "-.5") is no option. The sweep's scale, repeat and steps without
// --sweep are a mistake too.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
// The line for stderr after an unknown option.
std::string UnknownOptionText(const std::string& option);
