#pragma once
// Qt's icon from plain icon images; for the toolkit's own files only.
#include <QIcon>
#include <vector>

#include "platform/toolkit/icon_image.h"

// The icon owns copies of the pixels: the images may go as soon as this
// returns. An image whose pixel count does not match its size is left out.
QIcon IconFromImages(const std::vector<IconImage>& images);
