// The class library's pseudo-random generator: Randomize seeds it from the
// clock, Random(range) answers 0 .. range - 1. A test puts in a source of
// its own, so that what is drawn from it is known.
#pragma once

#include <functional>

#include "platform/rtl/SysUtils.h"

// Answers a number in 0 .. range - 1 for a range above 0.
using TRandomSource = std::function<Integer(Integer range)>;

// Seeds the built-in generator from the clock; a source put in by
// SetRandomSource is left as it is.
void Randomize();
// 0 .. range - 1; 0 for a range of 0 or below.
Integer Random(Integer range);
// The built-in generator's seed.
extern Cardinal RandSeed;
// Puts in a source and answers the one it replaces (empty: the built-in one).
TRandomSource SetRandomSource(TRandomSource source);
