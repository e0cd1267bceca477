// The arguments: options by GNU usage, everything else the frequency text,
// untouched, so that the start-up reads numbers as it always did.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/frequency_range.h"

namespace {

using Action = CommandLine::Action;

struct Case {
  const char* name;
  std::vector<std::string> args;
  Action action;
  std::string text;  // the frequency text for Run, the option for UnknownOption
  bool onePeriod = false;
};

const Case kCases[] = {
    {"NoArguments", {}, Action::Run, ""},
    {"AFrequency", {"440"}, Action::Run, "440"},
    {"ANegativeNumber", {"-5"}, Action::Run, "-5"},
    {"ANegativeFractionWithoutALeadingZero", {"-.5"}, Action::Run, "-.5"},
    {"AnExponent", {"1e4"}, Action::Run, "1e4"},
    {"Hexadecimal", {"&H1F4"}, Action::Run, "&H1F4"},
    {"TwoNumbersJoinedByOneSpace", {"440", "880"}, Action::Run, "440 880"},
    {"BlanksInsideAnArgumentStay", {" 4 4\t0 "}, Action::Run, " 4 4\t0 "},
    {"EmptyArgumentsStay", {"", "440", ""}, Action::Run, " 440 "},
    {"ALoneDash", {"-"}, Action::Run, "-"},
    {"ADashBeforeASign", {"-+5"}, Action::Run, "-+5"},
    {"LongHelp", {"--help"}, Action::Help, ""},
    {"ShortHelp", {"-h"}, Action::Help, ""},
    {"LongVersion", {"--version"}, Action::Version, ""},
    {"ShortVersion", {"-V"}, Action::Version, ""},
    {"HelpAfterAFrequency", {"440", "--help"}, Action::Help, ""},
    {"VersionAfterAFrequency", {"-5", "-V"}, Action::Version, ""},
    {"TheFirstOptionDecides", {"--version", "--help"}, Action::Version, ""},
    {"AnUnknownLongOption", {"--bogus"}, Action::UnknownOption, "--bogus"},
    {"AnUnknownShortOption", {"-x"}, Action::UnknownOption, "-x"},
    {"OptionLettersAreCaseSensitive", {"-H"}, Action::UnknownOption, "-H"},
    {"ALetterAfterTheDashIsNoNumber", {"-e5"}, Action::UnknownOption, "-e5"},
    {"ADoubleDashAlone", {"--"}, Action::UnknownOption, "--"},
    {"NoValueForHelp", {"--help=1"}, Action::UnknownOption, "--help=1"},
    {"NoAbbreviations", {"--vers"}, Action::UnknownOption, "--vers"},
    {"AnUnknownOptionBeforeHelp", {"440", "--bogus", "--help"}, Action::UnknownOption, "--bogus"},
    {"HelpBeforeAnUnknownOption", {"--help", "--bogus"}, Action::Help, ""},
    {"OnePeriodAlone", {"--one-period"}, Action::Run, "", true},
    {"OnePeriodBeforeAFrequency", {"--one-period", "1000"}, Action::Run, "1000", true},
    {"OnePeriodInsideTheFrequencyText", {"440", "--one-period", "880"}, Action::Run, "440 880", true},
    {"OnePeriodThenHelp", {"--one-period", "--help"}, Action::Help, "", true},
    {"NoValueForOnePeriod", {"--one-period=1"}, Action::UnknownOption, "--one-period=1"},
};

class ParseCommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(ParseCommandLineTest, GivesTheActionAndItsText) {
  const Case& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(c.action == Action::Run ? line.frequencyText : line.option, c.text);
  EXPECT_EQ(line.onePeriod, c.onePeriod);
  if (c.action != Action::Run) {
    EXPECT_EQ(line.frequencyText, "");
  }
  if (c.action != Action::UnknownOption) {
    EXPECT_EQ(line.option, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLineTexts, TheUsageNamesEveryOptionAndTheRangeTheProgramPlays) {
  const std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("Usage: tonmesh [--one-period] [FREQUENCY]\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("  --one-period "), std::string::npos) << usage;
  EXPECT_NE(usage.find("-h, --help"), std::string::npos) << usage;
  EXPECT_NE(usage.find("-V, --version"), std::string::npos) << usage;
  const std::string range =
      "strictly between " + std::to_string(kLowestHz) + " and " + std::to_string(kHighestHz);
  EXPECT_NE(usage.find(range), std::string::npos) << usage;
  for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << "a line wider than a terminal: " << usage.substr(start, end - start);
}

TEST(CommandLineTexts, AnUnknownOptionIsNamedWithAHint) {
  EXPECT_EQ(UnknownOptionText("--bogus"),
            "tonmesh: unknown option '--bogus'\nTry 'tonmesh --help' for more information.\n");
}

}  // namespace
