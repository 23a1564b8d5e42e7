// Kinds of GIF file as they are found in use, made with the command-line
// peers (FFmpeg, ImageMagick, gifsicle) once per run when a line first
// needs them.
#pragma once

#include <string>
#include <vector>

#include "bench/Inputs.h"

namespace bench {

// The kinds' names, in the order of their lines; known without making the files.
const std::vector<std::string>& KindNames();
const Bytes& KindFile(const std::string& name);

}  // namespace bench
