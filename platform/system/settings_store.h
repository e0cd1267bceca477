#pragma once
// The per-user settings store: the texts of the program's keys in a section
// of the INI file $XDG_CONFIG_HOME/<application>.ini, else
// $HOME/.config/<application>.ini, else under the home the password database
// gives (a folder counts when it is an absolute path other than the root).
// The file is in the form QSettings writes, so a file QSettings wrote reads
// the same here and the other way round.
//
// A load reads the file as it is now, once. A missing, unreadable or garbled
// file reads as missing keys, and so does a line longer than kIniLineBound.
// A save writes a new file beside the old one and puts it in its place only
// once it is whole and on disk; only the lines of the saved keys change.
// When the file cannot or may not be written (see ini_replacement.h) the old
// one stays as it was and one line on stderr says why.
#include <optional>
#include <string>
#include <string_view>

// What the program keeps, each key as its text; nothing where the file holds
// no usable line of the key.
struct StoredSettings {
  std::optional<std::string> WinTop{}, WinLeft{};  // pixels
  std::optional<std::string> Frequency{};          // hertz
  // The tone's style, in the command line's words: a whole number of dB from
  // -60 to 0; quadrature, in-phase, left or right; sine, square, triangle,
  // sawtooth, white, pink or band.
  std::optional<std::string> Level{}, Channels{}, Waveform{};
  // The last sweep, in the command line's words: FROM:TO:SECONDS; log or
  // linear; once, loop or updown; steps per octave, 0 to 96.
  std::optional<std::string> Sweep{}, SweepScale{}, SweepRepeat{}, SweepSteps{};
  // A line of the section was longer than kIniLineBound: any key may have
  // been on it, so what the file holds is not wholly known.
  bool cutShort = false;
};

StoredSettings LoadSettings(std::string_view app, std::string_view section);
// Writes the keys that hold a text; whether the file was written.
bool SaveSettings(std::string_view app, std::string_view section, const StoredSettings& settings);
