#include "app/command_line.h"

#include <cctype>

#include "panel/frequency_range.h"
#include "startup/settings_keys.h"

namespace {
bool LooksLikeOption(const std::string& arg) {
  return arg.size() >= 2 && arg[0] == '-' &&
         (arg[1] == '-' || std::isalpha(static_cast<unsigned char>(arg[1])) != 0);
}
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<std::string> frequency;
  for (const std::string& arg : args) {
    if (arg == "--one-period") {
      line.onePeriod = true;
    } else if (!LooksLikeOption(arg)) {
      frequency.push_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::Help;
    } else if (arg == "--version" || arg == "-V") {
      line.action = CommandLine::Action::Version;
    } else {
      line.action = CommandLine::Action::UnknownOption;
      line.option = arg;
    }
    if (line.action != CommandLine::Action::Run) return line;
  }
  for (std::size_t i = 0; i < frequency.size(); ++i) {
    if (i > 0) line.frequencyText += ' ';
    line.frequencyText += frequency[i];
  }
  return line;
}

std::string UsageText() {
  const std::string low = std::to_string(kLowestHz);
  const std::string high = std::to_string(kHighestHz);
  const std::string file = std::string(kSettingsApp) + ".ini";
  return "Usage: tonmesh [--one-period] [FREQUENCY]\n"
         "Plays a continuous stereo tone from " + low + " to " + high + " Hz: a cosine on the left,\n"
         "a sine on the right. A FREQUENCY strictly between " + low + " and " + high + " starts the\n"
         "tone at once; without one, the last frequency returns with output off.\n"
         "The tone sounds at exactly the frequency shown, at the sound card's rate;\n"
         "from half that rate up (24000 Hz at 48000 frames/s) it stays silent.\n"
         "All arguments are read together as one number (1e4, &H1F4 and 440.5 work).\n"
         "The window's place and the frequency are kept in\n"
         "$XDG_CONFIG_HOME/" + file + " (~/.config/" + file + ").\n"
         "\n"
         "  --one-period   loop the whole number of frames nearest to one period at\n"
         "                 44100 Hz, as earlier versions did: the tone then repeats\n"
         "                 at 44100 / frames Hz rather than at FREQUENCY (1000 Hz\n"
         "                 loops 44 frames and sounds at 1002.27 Hz)\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "Keys: digits and Backspace edit the frequency, Enter confirms it, O (Space\n"
         "in the box, Alt+O) switches output on and off, Esc quits. See tonmesh(1).\n";
}

std::string UnknownOptionText(const std::string& option) {
  return "tonmesh: unknown option '" + option + "'\nTry 'tonmesh --help' for more information.\n";
}
