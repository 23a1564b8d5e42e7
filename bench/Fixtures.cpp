/*
 * Holds each input in a function-local static, so the first call generates it and the references
 * handed out stay valid until the program exits.
 */
#include "bench/Fixtures.h"

#include "bench/Giflib.h"

namespace bench {

namespace {

Input Made(Animation animation) {
  // Encoded before the animation is moved from.
  Bytes file = GiflibWrite(animation);
  return {std::move(animation), std::move(file)};
}

}  // namespace

const Input& PhotoInput() {
  static const Input input = Made(PhotoAnimation());
  return input;
}

const Input& ScreenInput() {
  static const Input input = Made(ScreenAnimation());
  return input;
}

const Input& AnimationInput(int which) { return which == 0 ? PhotoInput() : ScreenInput(); }

const Picture& TrueColorPicture() {
  static const Picture picture = PhotoPicture(1024, 768);
  return picture;
}

}  // namespace bench
