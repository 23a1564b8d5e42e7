// The inputs, made once per run when a case first needs them, with their
// GIF files as giflib writes them.
#pragma once

#include "bench/Inputs.h"

namespace bench {

struct Input {
  Animation animation;
  Bytes file;
};

const Input& PhotoInput();
const Input& ScreenInput();
// Both animations by number, photo first; the name is known without making
// the input.
const Input& AnimationInput(int which);
inline const char* AnimationName(int which) { return which == 0 ? "photo" : "screen"; }
const Picture& TrueColorPicture();

}  // namespace bench
