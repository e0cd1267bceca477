#pragma once
// The window icon's images, read from FOLDER (the resources' ":/icons" in the
// program). Raw pixels, because decoding a PNG makes Qt load every image
// format plugin it has, the SVG one and its library among them.
#include <QString>
#include <vector>

#include "platform/toolkit/tool_window.h"

// A file missing or of the wrong length leaves its size out.
std::vector<IconImage> LoadIconImages(const QString& folder);
