// The programs' picture set, compiled in: SVG pictures found by name.
#pragma once

#include <string>

#include <QByteArray>

// The SVG text of the picture called name: one of the 16 x 16 set, or one
// of the larger pictures (the splash window's). Empty when the set has no
// picture of that name.
QByteArray PictureSource(const std::string& name);
