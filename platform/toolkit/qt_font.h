#pragma once
// The Qt font that draws a Font, within the toolkit layer only.
#include <QFont>

#include "platform/toolkit/look.h"

QFont QtFont(const Font& font);
