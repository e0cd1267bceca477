#pragma once
// The version text shown in the caption: major, ".", the minor number as two
// digits, then a revision letter when the revision is above 0 ("0.01", "2.10a").
#include <string>

struct VersionNumbers {
  int major;
  int minor;
  int revision;
};

// This build's numbers, fixed when it was built.
VersionNumbers BuildVersion();

std::string ProgVer(VersionNumbers version = BuildVersion());
