#include "startup/prog_ver.h"

#include <cstdint>

#include "engine/number_text.h"

#ifndef TONMESH_VERSION_MAJOR
#error "the build sets the version numbers"
#endif

VersionNumbers BuildVersion() { return {TONMESH_VERSION_MAJOR, TONMESH_VERSION_MINOR, TONMESH_VERSION_PATCH}; }

namespace {
// Unicode of the single-byte codes 128 to 159 of Windows-1252, the character
// set the revision letters come from; 0 where it has none.
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The revision as a character of Windows-1252, in UTF-8. Codes past 255 have
// no character there, and nothing is written for them.
std::string RevisionLetter(int revision) {
  const long code = revision == 9999 ? 223 : static_cast<long>(revision) + 96;
  if (code > 255) return {};
  const auto c = static_cast<char32_t>(code);
  if (c >= 128 && c < 160) return kCp1252High[c - 128] != 0 ? Utf8Text(kCp1252High[c - 128]) : std::string();
  return Utf8Text(c);
}
}  // namespace

std::string ProgVer(VersionNumbers v) {
  std::string text = PlainNumberText(v.major);
  text += '.';
  const std::string minor = "00" + PlainNumberText(v.minor);
  text += minor.substr(minor.size() - 2);
  if (v.revision > 0) text += RevisionLetter(v.revision);
  return text;
}
