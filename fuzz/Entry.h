// What each fuzz target does with one input. The regression test replays
// every kept input (tests/data/fuzz/<target>/) through the same entry, so a
// finding stays fixed.
//
// An entry lets the library's own exceptions (the Exception hierarchy)
// end a damaged input quietly. Anything else that escapes, a sanitizer
// report, or a Broken exception (a promise kept by no crash alone) is a
// fault: the target aborts on it and the test fails.
#pragma once

#include <stdexcept>

#include "platform/graphics/Graphic.h"

namespace fuzzing {

class Broken : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// Pictures up to this many pixels are also written, read back and
// converted. The readers take up to 2^28 pixels, which a few bytes of
// run-length data can declare; copying that many would spend the fuzzer's
// second on copying alone.
inline constexpr Int64 kWorkPixels = Int64(1) << 20;

inline bool WorthWorkingOn(Int64 pixels) { return pixels <= kWorkPixels; }
inline bool WorthWorkingOn(TGraphic& picture) {
  return WorthWorkingOn(Int64(picture.GetWidth()) * picture.GetHeight());
}

}  // namespace fuzzing
