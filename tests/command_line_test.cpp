// The arguments: options by GNU usage, everything else the frequency text,
// untouched, so that the start-up reads numbers as it always did.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "panel/frequency_range.h"

namespace {

using Action = CommandLine::Action;

// One row for ParseCommandLineTest: the arguments after the program's name and what parsing them
// must give. The name becomes the test's name, so it must be unique and made only of letters,
// digits and underscores, as gtest requires of parameter names.
struct Case {
  const char* name;
  std::vector<std::string> args;
  Action action;
  std::string text;  // the frequency text for Run, the option for UnknownOption
  // Whether --one-period must come out set; rows that never pass it leave this field out.
  bool onePeriod = false;
};

// A dash followed by a digit, a point, a sign or nothing ("-5", "-.5", "-+5", "-") stays frequency
// text, while a dash followed by a letter ("-e5", "-H") is an option. Arguments are joined by
// single spaces, empty ones too, so {"", "440", ""} gives " 440 ". Options are taken in order and
// the first that decides the action wins, so "--bogus" before "--help" reports the unknown option
// and "--help" before "--bogus" shows help.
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

// The fixture holds nothing; each test takes all it needs from its Case.
class ParseCommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(ParseCommandLineTest, GivesTheActionAndItsText) {
  const Case& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  EXPECT_EQ(line.action, c.action);
  // Only one of the two texts is compared with c.text: the frequency text for a run, the option
  // for any other action, so Help and Version rows with an empty text also require that no option
  // was recorded.
  EXPECT_EQ(c.action == Action::Run ? line.frequencyText : line.option, c.text);
  // Checked for every action, so "--one-period" followed by "--help" must still report it set.
  EXPECT_EQ(line.style.onePeriod, c.onePeriod);
  // A frequency text seen before an option that ends the run is dropped: "440" then "--help"
  // leaves it empty.
  if (c.action != Action::Run) {
    EXPECT_EQ(line.frequencyText, "");
  }
  // The option text is filled only for an unknown option, never for a run, help or version.
  if (c.action != Action::UnknownOption) {
    EXPECT_EQ(line.option, "");
  }
}

// The fourth argument names each instance after its row, giving test names such as
// Cases/ParseCommandLineTest.GivesTheActionAndItsText/AFrequency.
INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLineTexts, TheUsageNamesEveryOptionAndTheRangeTheProgramPlays) {
  const std::string usage = UsageText();
  // rfind with a start position of 0 only matches at the very beginning, so this is a starts-with
  // check on the first line.
  EXPECT_EQ(usage.rfind("Usage: tonmesh [OPTION]... [FREQUENCY]\n", 0), 0u) << usage;
  // Each option is searched with its leading indent and a trailing space or its value's form, so
  // only its own usage line matches, not a passing mention elsewhere in the text.
  for (const char* option : {"  --one-period ", "  --level DB ", "  --channels MODE ", "  --waveform NAME ",
                             "  --sweep FROM:TO:SECONDS", "  --sweep-scale log|linear ",
                             "  --sweep-repeat once|loop|updown", "  --sweep-steps N "})
    EXPECT_NE(usage.find(option), std::string::npos) << option << " in " << usage;
  // Every name in kChannelModes and kWaveforms must appear, so a mode or waveform added to those
  // lists without a mention in the usage fails here.
  for (const ChannelMode mode : kChannelModes) EXPECT_NE(usage.find(NameOf(mode)), std::string::npos) << usage;
  for (const Waveform waveform : kWaveforms) EXPECT_NE(usage.find(NameOf(waveform)), std::string::npos) << usage;
  EXPECT_NE(usage.find("-h, --help"), std::string::npos) << usage;
  EXPECT_NE(usage.find("-V, --version"), std::string::npos) << usage;
  // Built from the range's constants, so the usage text must follow any change to kLowestHz or
  // kHighestHz.
  const std::string range =
      "strictly between " + std::to_string(kLowestHz) + " and " + std::to_string(kHighestHz);
  EXPECT_NE(usage.find(range), std::string::npos) << usage;
  // end is each newline and start the character after the previous one, so end - start is a line's
  // width without its newline; a last line with no newline after it is not measured.
  for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << "a line wider than a terminal: " << usage.substr(start, end - start);
}

// The style's options: each with its value as the next argument or after
// "=", taken out of the frequency text; a bad or missing value is named.
struct StyleCase {
  const char* name;
  std::vector<std::string> args;
  // The expected style as a brace list in the order levelDb, channels, waveform; onePeriod stays
  // false in every row.
  StyleRequest style;
  // What remains of the frequency text once each style option and its value are taken out.
  std::string frequency;
  std::string error;  // empty: a run
};

// "--waveform band 250" takes "band" as the value and leaves "250" as the frequency; of two
// --level options the last counts. The level must be a whole number from -60 to 0, so "3", "-61",
// "-2.5" and an empty value are refused, and "--level" as the last argument needs a value. A
// following "--help" is taken as the value and refused, not read as an option. In the message a
// newline shows as \n, the escape byte as \x1b and a backslash doubled, keeping it on one line.
const StyleCase kStyleCases[] = {
    {"LevelAsTheNextArgument", {"--level", "-20", "440"}, {-20, {}, {}}, "440", ""},
    {"LevelAfterAnEqualsSign", {"--level=-60"}, {-60, {}, {}}, "", ""},
    {"LevelZero", {"440", "--level", "0"}, {0, {}, {}}, "440", ""},
    {"EveryChannelMode", {"--channels", "in-phase"}, {{}, ChannelMode::InPhase, {}}, "", ""},
    {"LeftOnly", {"--channels=left"}, {{}, ChannelMode::LeftOnly, {}}, "", ""},
    {"RightOnly", {"--channels=right"}, {{}, ChannelMode::RightOnly, {}}, "", ""},
    {"Quadrature", {"--channels", "quadrature"}, {{}, ChannelMode::Quadrature, {}}, "", ""},
    {"Square", {"--waveform", "square"}, {{}, {}, Waveform::Square}, "", ""},
    {"Triangle", {"--waveform=triangle"}, {{}, {}, Waveform::Triangle}, "", ""},
    {"Sawtooth", {"--waveform", "sawtooth"}, {{}, {}, Waveform::Sawtooth}, "", ""},
    {"Sine", {"--waveform=sine"}, {{}, {}, Waveform::Sine}, "", ""},
    {"White", {"--waveform", "white"}, {{}, {}, Waveform::White}, "", ""},
    {"Pink", {"--waveform=pink"}, {{}, {}, Waveform::Pink}, "", ""},
    {"BandAroundAFrequency", {"--waveform", "band", "250"}, {{}, {}, Waveform::Band}, "250", ""},
    {"NoiseIsNoName", {"--waveform=noise"}, {}, "", "tonmesh: --waveform takes sine, square, triangle, sawtooth, white, pink or band, not 'noise'\n"},
    {"AllThreeAroundAFrequency",
     {"--waveform", "square", "1000", "--level=-6", "--channels", "left"},
     {-6, ChannelMode::LeftOnly, Waveform::Square},
     "1000",
     ""},
    {"TheLastOfTwoCounts", {"--level", "-3", "--level", "-9"}, {-9, {}, {}}, "", ""},
    {"ALevelAboveFull", {"--level", "3"}, {}, "", "tonmesh: --level takes a whole number of dB from -60 to 0, not '3'\n"},
    {"ALevelBelowTheLowest", {"--level=-61"}, {}, "", "tonmesh: --level takes a whole number of dB from -60 to 0, not '-61'\n"},
    {"AFractionalLevel", {"--level", "-2.5"}, {}, "", "tonmesh: --level takes a whole number of dB from -60 to 0, not '-2.5'\n"},
    {"AnEmptyLevel", {"--level="}, {}, "", "tonmesh: --level takes a whole number of dB from -60 to 0, not ''\n"},
    {"NoLevelAtTheEnd", {"440", "--level"}, {}, "", "tonmesh: --level needs a value: a whole number of dB from -60 to 0\n"},
    {"AnUnknownMode", {"--channels", "both"}, {}, "", "tonmesh: --channels takes quadrature, in-phase, left or right, not 'both'\n"},
    {"AnUnknownWaveform", {"--waveform=Saw"}, {}, "", "tonmesh: --waveform takes sine, square, triangle, sawtooth, white, pink or band, not 'Saw'\n"},
    {"AnOptionIsNoValue", {"--waveform", "--help"}, {}, "", "tonmesh: --waveform takes sine, square, triangle, sawtooth, white, pink or band, not '--help'\n"},
    {"AValueOfManyLinesShownOnOne", {"--channels=l\ne\tf\r\x1b\\t"}, {}, "",
     "tonmesh: --channels takes quadrature, in-phase, left or right, not 'l\\ne\\tf\\r\\x1b\\\\t'\n"},
};

class StyleOptionsTest : public testing::TestWithParam<StyleCase> {};

TEST_P(StyleOptionsTest, GiveTheStyleOrNameTheBadValue) {
  const StyleCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  // A row with an expected error must end in BadValue; every other row must run.
  EXPECT_EQ(line.action, c.error.empty() ? Action::Run : Action::BadValue);
  EXPECT_EQ(line.error, c.error);
  // After a bad value only the message is compared; the style and the frequency text are left
  // unchecked.
  if (!c.error.empty()) return;
  // Each optional is compared whole, so an option not given must stay empty rather than hold a
  // default.
  EXPECT_EQ(line.style.levelDb, c.style.levelDb);
  EXPECT_EQ(line.style.channels, c.style.channels);
  EXPECT_EQ(line.style.waveform, c.style.waveform);
  EXPECT_EQ(line.frequencyText, c.frequency);
}

INSTANTIATE_TEST_SUITE_P(Cases, StyleOptionsTest, testing::ValuesIn(kStyleCases),
                         [](const testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

// The sweep's options: --sweep FROM:TO:SECONDS and how to sweep it, in
// either form and any order; a value out of range or malformed is named, and
// how to sweep without a sweep is refused.
SweepPlan Sweep(std::int32_t from, std::int32_t to, double seconds, SweepScale scale = SweepScale::Log,
                SweepRepeat repeat = SweepRepeat::Once, int steps = 0) {
  // The fields in SweepPlan's order: from, to, seconds, scale, repeat and steps per octave, where
  // the defaults log, once and 0 steps are what --sweep alone gives.
  return {from, to, seconds, scale, repeat, steps};
}

// The shared start of every span error; each row appends the refused value, escaped, and "'\n".
const std::string kSpanTakes =
    "tonmesh: --sweep takes FROM:TO:SECONDS, whole hertz from 10 to 32767 and seconds from 0.1 to 600, not '";

struct SweepCase {
  const char* name;
  std::vector<std::string> args;
  // Empty both when no --sweep was given and when any sweep option was refused.
  std::optional<SweepPlan> sweep;
  std::string error;  // empty: a run
};

// The bounds are inclusive: 10, 32767, 0.1 and 600 pass while 9, 32768, 0.09 and 600.5 are
// refused, and a from above the to is accepted. A fractional hertz, an exponent or a negative
// duration is refused, though the frequency text takes such numbers. The how-options may come
// before --sweep, steps 0 gives the same plan as leaving it out, scale names are case sensitive
// ("Log" fails), and any how-option without --sweep is refused even beside a frequency.
const SweepCase kSweepCases[] = {
    {"None", {"440"}, std::nullopt, ""},
    {"TheDefaults", {"--sweep", "20:20000:10"}, Sweep(20, 20000, 10), ""},
    {"EveryOptionAfterAnEqualsSign",
     {"--sweep=32767:10:0.1", "--sweep-scale=linear", "--sweep-repeat=updown", "--sweep-steps=96"},
     Sweep(32767, 10, 0.1, SweepScale::Linear, SweepRepeat::UpDown, 96), ""},
    {"HowBeforeWhat", {"--sweep-steps", "3", "--sweep-repeat", "loop", "--sweep", "100:1600:600"},
     Sweep(100, 1600, 600, SweepScale::Log, SweepRepeat::Loop, 3), ""},
    {"StepsZeroIsContinuous", {"--sweep", "50:60:2.5", "--sweep-steps", "0"}, Sweep(50, 60, 2.5), ""},
    {"BelowTheLowest", {"--sweep", "9:1000:1"}, std::nullopt, kSpanTakes + "9:1000:1'\n"},
    {"AboveTheHighest", {"--sweep=10:32768:1"}, std::nullopt, kSpanTakes + "10:32768:1'\n"},
    {"TooShort", {"--sweep", "20:200:0.09"}, std::nullopt, kSpanTakes + "20:200:0.09'\n"},
    {"TooLong", {"--sweep", "20:200:600.5"}, std::nullopt, kSpanTakes + "20:200:600.5'\n"},
    {"AFractionOfAHertz", {"--sweep", "20.5:200:1"}, std::nullopt, kSpanTakes + "20.5:200:1'\n"},
    {"NoDuration", {"--sweep", "20:200"}, std::nullopt, kSpanTakes + "20:200'\n"},
    {"AnExponent", {"--sweep", "20:200:1e1"}, std::nullopt, kSpanTakes + "20:200:1e1'\n"},
    {"ANegativeDuration", {"--sweep", "20:200:-1"}, std::nullopt, kSpanTakes + "20:200:-1'\n"},
    {"Empty", {"--sweep="}, std::nullopt, kSpanTakes + "'\n"},
    {"ALineBreakShownEscaped", {"--sweep", "20:200:1\n"}, std::nullopt, kSpanTakes + "20:200:1\\n'\n"},
    {"NoValue", {"--sweep"}, std::nullopt,
     "tonmesh: --sweep needs a value: FROM:TO:SECONDS, whole hertz from 10 to 32767 and seconds from 0.1 to 600\n"},
    {"AnUnknownScale", {"--sweep", "20:200:1", "--sweep-scale", "Log"}, std::nullopt,
     "tonmesh: --sweep-scale takes log or linear, not 'Log'\n"},
    {"AnUnknownRepeat", {"--sweep", "20:200:1", "--sweep-repeat=twice"}, std::nullopt,
     "tonmesh: --sweep-repeat takes once, loop or updown, not 'twice'\n"},
    {"TooManySteps", {"--sweep", "20:200:1", "--sweep-steps", "97"}, std::nullopt,
     "tonmesh: --sweep-steps takes a whole number of steps per octave from 0 to 96, not '97'\n"},
    {"NegativeSteps", {"--sweep", "20:200:1", "--sweep-steps=-1"}, std::nullopt,
     "tonmesh: --sweep-steps takes a whole number of steps per octave from 0 to 96, not '-1'\n"},
    {"FractionalSteps", {"--sweep", "20:200:1", "--sweep-steps", "1.5"}, std::nullopt,
     "tonmesh: --sweep-steps takes a whole number of steps per octave from 0 to 96, not '1.5'\n"},
    {"ScaleWithoutASweep", {"--sweep-scale", "linear", "440"}, std::nullopt,
     "tonmesh: --sweep-scale needs --sweep FROM:TO:SECONDS\n"},
    {"RepeatWithoutASweep", {"--sweep-repeat=loop"}, std::nullopt,
     "tonmesh: --sweep-repeat needs --sweep FROM:TO:SECONDS\n"},
    {"StepsWithoutASweep", {"--sweep-steps", "12"}, std::nullopt,
     "tonmesh: --sweep-steps needs --sweep FROM:TO:SECONDS\n"},
};

class SweepOptionsTest : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepOptionsTest, GiveTheSweepOrNameTheBadValue) {
  const SweepCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  EXPECT_EQ(line.action, c.error.empty() ? Action::Run : Action::BadValue);
  EXPECT_EQ(line.error, c.error);
  // Compares the whole optional plan, so a refused sweep must leave no plan behind and an accepted
  // one must match in every field.
  EXPECT_EQ(line.sweep, c.sweep);
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepOptionsTest, testing::ValuesIn(kSweepCases),
                         [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

TEST(CommandLineTexts, AnUnknownOptionIsNamedWithAHintOnOneLine) {
  EXPECT_EQ(UnknownOptionText("--bogus"), "tonmesh: unknown option '--bogus' (try 'tonmesh --help')\n");
  // A newline inside the option comes out as a backslash and an n, so the message stays a single
  // line.
  EXPECT_EQ(UnknownOptionText("--a\nb"), "tonmesh: unknown option '--a\\nb' (try 'tonmesh --help')\n");
}

}  // namespace
