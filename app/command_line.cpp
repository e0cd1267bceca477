/*
 * Turns the argument list into one CommandLine. Each argument is matched first against the table
 * of options that take a value, then against the flag and the help, version and unknown options,
 * and anything not shaped like an option joins the frequency text. The sweep options are gathered
 * apart in Asked and merged only after every argument is read, so their order does not matter. The
 * first argument that ends the run returns at once. Unknown options and bad values reach stderr
 * only escaped by Shown.
 */
#include "app/command_line.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "panel/frequency_range.h"
#include "startup/settings_keys.h"

namespace {
// An argument as one line of plain text: control characters and the
// backslash escaped as C writes them (a newline as \n), the rest as it is.
std::string Shown(std::string_view arg) {
  std::string out;
  for (const char c : arg) {
    // Unsigned, so bytes from 0x80 up, such as UTF-8 text, compare as large and pass through
    // unchanged rather than counting as control characters.
    const auto byte = static_cast<unsigned char>(c);
    // The four named escapes are tried first: a tab becomes \t as two characters, and a backslash
    // becomes two backslashes.
    const char* named = c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\\' ? "\\\\" : nullptr;
    if (named != nullptr) {
      out += named;
    } else if (byte < 0x20 || byte == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      out += c;
    }
  }
  return out;
}

// True for "-h", "--" and "--level"; false for "-", "-5" and "-.5", so a signed number goes to the
// frequency text. The cast keeps isalpha away from negative chars.
bool LooksLikeOption(const std::string& arg) {
  return arg.size() >= 2 && arg[0] == '-' &&
         (arg[1] == '-' || std::isalpha(static_cast<unsigned char>(arg[1])) != 0);
}

// A value read, kept; none read, nothing kept and false.
template <typename Value>
bool Take(std::optional<Value> read, std::optional<Value>& into) {
  // Overwrites any earlier value, which is why the last of an option given twice counts.
  if (read) into = read;
  return read.has_value();
}

// What the options with a value have asked for so far.
struct Asked {
  // Bound to the result's own style, so --level, --channels and --waveform write straight into it.
  StyleRequest& style;
  std::optional<SweepPlan> sweep;  // from --sweep: its span alone
  // Held apart from the result so that --sweep-scale, --sweep-repeat and --sweep-steps may stand
  // before or after --sweep; they are merged after the loop.
  std::optional<SweepScale> scale;
  std::optional<SweepRepeat> repeat;
  std::optional<int> steps;
};

// The options that take a value, what they take, and where it goes.
struct ValueOption {
  std::string_view name;
  std::string_view takes;
  // Parses the text and stores it into Asked on success. It returns false when the value is not
  // one the option takes, and the error then quotes takes.
  bool (*apply)(std::string_view value, Asked& asked);
};
const ValueOption kValueOptions[] = {
    {"--level", "a whole number of dB from -60 to 0",
     [](std::string_view v, Asked& a) { return Take(LevelNamed(v), a.style.levelDb); }},
    {"--channels", "quadrature, in-phase, left or right",
     [](std::string_view v, Asked& a) { return Take(ChannelModeNamed(v), a.style.channels); }},
    {"--waveform", "sine, square, triangle, sawtooth, white, pink or band",
     [](std::string_view v, Asked& a) { return Take(WaveformNamed(v), a.style.waveform); }},
    {"--sweep", "FROM:TO:SECONDS, whole hertz from 10 to 32767 and seconds from 0.1 to 600",
     [](std::string_view v, Asked& a) { return Take(SweepNamed(v), a.sweep); }},
    {"--sweep-scale", "log or linear", [](std::string_view v, Asked& a) { return Take(SweepScaleNamed(v), a.scale); }},
    {"--sweep-repeat", "once, loop or updown",
     [](std::string_view v, Asked& a) { return Take(SweepRepeatNamed(v), a.repeat); }},
    {"--sweep-steps", "a whole number of steps per octave from 0 to 96",
     [](std::string_view v, Asked& a) { return Take(SweepStepsNamed(v), a.steps); }},
};
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  Asked asked{line.style, {}, {}, {}, {}};
  std::vector<std::string> frequency;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    const ValueOption* valued = nullptr;
    std::optional<std::string> value;
    for (const ValueOption& option : kValueOptions) {
      if (arg == option.name) {
        valued = &option;
        // The next argument is the value whatever it looks like, and at steps past it. So in
        // "--level -20" the -20 never reaches the option or frequency checks; with no next
        // argument, value stays empty.
        if (at + 1 < args.size()) value = args[++at];
      } else if (arg.starts_with(std::string(option.name) + "=")) {
        valued = &option;
        value = arg.substr(option.name.size() + 1);
      }
    }
    if (valued != nullptr) {
      if (!value) {
        line.action = CommandLine::Action::BadValue;
        line.error = "tonmesh: " + std::string(valued->name) + " needs a value: " + std::string(valued->takes) + "\n";
      } else if (!valued->apply(*value, asked)) {
        line.action = CommandLine::Action::BadValue;
        // The value goes through Shown, so a newline or control byte in it cannot break the single
        // stderr line.
        line.error = "tonmesh: " + std::string(valued->name) + " takes " + std::string(valued->takes) + ", not '" +
                     Shown(*value) + "'\n";
      }
    } else if (arg == "--one-period") {
      // A flag without a value: it does not end the parse and may stand anywhere.
      line.style.onePeriod = true;
    } else if (!LooksLikeOption(arg)) {
      // Plain text and signed numbers are kept in their order and joined after the loop.
      frequency.push_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::Help;
    } else if (arg == "--version" || arg == "-V") {
      line.action = CommandLine::Action::Version;
    } else {
      line.action = CommandLine::Action::UnknownOption;
      line.option = arg;
    }
    // Any action other than Run ends the parse here. The first of help, version, an unknown option
    // or a bad value decides, and later arguments are never read: "--help --bogus" shows the help.
    if (line.action != CommandLine::Action::Run) return line;
  }
  // How to sweep, with nothing to sweep, is a mistake rather than a wish to
  // store: the user has most likely left out the sweep itself.
  if (!asked.sweep && (asked.scale || asked.repeat || asked.steps)) {
    // With several given, the message names --sweep-scale first, then --sweep-repeat, then
    // --sweep-steps.
    const char* option = asked.scale ? "--sweep-scale" : asked.repeat ? "--sweep-repeat" : "--sweep-steps";
    line.action = CommandLine::Action::BadValue;
    line.error = std::string("tonmesh: ") + option + " needs --sweep FROM:TO:SECONDS\n";
    return line;
  }
  if (asked.sweep) {
    line.sweep = asked.sweep;
    // Each option left out keeps the value that came with the span parsed from --sweep.
    line.sweep->scale = asked.scale.value_or(line.sweep->scale);
    line.sweep->repeat = asked.repeat.value_or(line.sweep->repeat);
    line.sweep->stepsPerOctave = asked.steps.value_or(line.sweep->stepsPerOctave);
  }
  for (std::size_t i = 0; i < frequency.size(); ++i) {
    // Single spaces between arguments: "1" and "000" become "1 000", which the start-up then reads
    // as a whole.
    if (i > 0) line.frequencyText += ' ';
    line.frequencyText += frequency[i];
  }
  return line;
}

std::string UsageText() {
  // The range in the text is built from the frequency-range constants, so it follows them.
  const std::string low = std::to_string(kLowestHz);
  const std::string high = std::to_string(kHighestHz);
  const std::string file = std::string(kSettingsApp) + ".ini";
  return "Usage: tonmesh [OPTION]... [FREQUENCY]\n"
         "Plays a continuous stereo tone from " + low + " to " + high + " Hz, by default a cosine on the\n"
         "left and a sine on the right. A FREQUENCY strictly between " + low + " and " + high + " starts\n"
         "the tone at once; without one, the last frequency returns with output off.\n"
         "The tone sounds at exactly the frequency shown, at the sound card's rate;\n"
         "from half that rate up (24000 Hz at 48000 frames/s) it stays silent.\n"
         "All arguments are read together as one number (1e4, &H1F4 and 440.5 work).\n"
         "The window's place, the frequency, the level, the channels and the waveform\n"
         "are kept in $XDG_CONFIG_HOME/" + file + " (~/.config/" + file + ").\n"
         "\n"
         "  --level DB       the level in whole dB from -60 to 0 (full level, the\n"
         "                   default); --level -20 plays 20 dB below full level\n"
         "  --channels MODE  quadrature (cosine left, sine right: the default),\n"
         "                   in-phase (the same wave on both), left or right (the\n"
         "                   other channel silent)\n"
         "  --waveform NAME  sine (the default), square, triangle or sawtooth, each\n"
         "                   without a component at or above half the sound card's\n"
         "                   rate, so none aliases; or noise: white, pink, or band\n"
         "                   (pink a third of an octave wide around FREQUENCY)\n"
         "  --one-period     loop the whole number of frames nearest to one period at\n"
         "                   44100 Hz, as earlier versions did: the tone then repeats\n"
         "                   at 44100 / frames Hz rather than at FREQUENCY (1000 Hz\n"
         "                   loops 44 frames and sounds at 1002.27 Hz); always a sine\n"
         "  --sweep FROM:TO:SECONDS\n"
         "                   sweep at once from FROM to TO Hz (whole hertz from\n"
         "                   " + low + " to " + high + ") in SECONDS (0.1 to 600); a sweep that runs once\n"
         "                   then holds at TO; always a sine\n"
         "  --sweep-scale log|linear     log (the default) or linear\n"
         "  --sweep-repeat once|loop|updown\n"
         "                   once (the default), repeating, or up and down\n"
         "  --sweep-steps N  N exact tones per octave (1 to 96), each held for its\n"
         "                   share of SECONDS; 0, the default, sweeps continuously\n"
         "  -h, --help       show this text and exit\n"
         "  -V, --version    show the version and exit\n"
         "Each option with a value may also be written --level=DB, and so on. Those\n"
         "given replace the stored ones.\n"
         "\n"
         "Keys: digits and Backspace edit the frequency, Enter confirms it, O (Space\n"
         "in the box, Alt+O) switches output on and off, Esc quits. F5 and F6 lower and\n"
         "raise the level by 1 dB (with Shift by 10 dB), F7 steps through the channel\n"
         "modes and F8 through the waveforms (with Shift backwards); a right click\n"
         "lists them all, and Sweep... there; F9 starts the last sweep again or stops\n"
         "the one running. See tonmesh(1).\n";
}

std::string UnknownOptionText(const std::string& option) {
  // The argument goes through Shown, so it prints as one line whatever it contains.
  return "tonmesh: unknown option '" + Shown(option) + "' (try 'tonmesh --help')\n";
}
