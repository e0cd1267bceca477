#pragma once
// What the arguments ask for: help, the version, a mistake, or a run with the
// frequency text. Options follow GNU usage; everything else is the frequency,
// all arguments joined by single spaces as the start-up reads it.
#include <string>
#include <vector>

struct CommandLine {
  enum class Action { Run, Help, Version, UnknownOption };
  Action action = Action::Run;
  std::string frequencyText;  // for Run
  bool onePeriod = false;     // for Run: --one-period, the loop of the frames nearest one period
  std::string option;         // for UnknownOption: the argument as given
};

// --one-period may stand anywhere and is taken out of the frequency text. Of
// the other options the first decides: --help/-h, --version/-V, or an unknown
// one (an argument starting with '-' and a letter or a second '-'). A sign
// before a number ("-5", "-.5") is no option.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
// The two lines for stderr after an unknown option.
std::string UnknownOptionText(const std::string& option);
