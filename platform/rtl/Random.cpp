#include "platform/rtl/Random.h"

#include <chrono>
#include <utility>

Cardinal RandSeed = 0;

namespace {
TRandomSource& Source() {
  static TRandomSource source;
  return source;
}
}  // namespace

void Randomize() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  RandSeed = Cardinal(ticks) ^ Cardinal(std::uint64_t(ticks) >> 32);
}

Integer Random(Integer range) {
  if (range <= 0) return 0;
  if (Source()) return Source()(range);
  // A linear congruential generator; the high bits of the product scale
  // the seed into the range.
  RandSeed = RandSeed * 134775813u + 1u;
  return Integer((std::uint64_t(RandSeed) * std::uint64_t(range)) >> 32);
}

TRandomSource SetRandomSource(TRandomSource source) {
  return std::exchange(Source(), std::move(source));
}
