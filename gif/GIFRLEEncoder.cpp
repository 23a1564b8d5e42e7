/*
 * Gathers pixels into runs of one value and picks for each run, by comparing code counts, between
 * literals, a fresh table and strings an earlier run left behind. The members mirror what a
 * decoder's table holds after each code. A counted code may be followed by a clear code that
 * empties this state, so the spelling methods check for it as they go.
 */
#include "gif/GIFRLEEncoder.h"

// Newton's steps from above: for 8, r goes 4, 3, 2, and the next value 3, being r + 1, ends the
// search.
Int64 IntegerRoot(Int64 x) {
  if (x < 2) return x;
  // Start above the root: a power of two at least sqrt(x).
  Int64 r = 1;
  for (Int64 t = x; t > 0; t /= 4) r *= 2;
  for (;;) {
    const Int64 v = (x / r + r) / 2;
    if (v == r || v == r + 1) return r;
    r = v;
  }
}

Int64 TRLEEncoder::RunCodeCost(Int64 count, Int64 n) {
  // A full triangle of n codes spells n(n + 1)/2 copies.
  const Int64 per = n * (n + 1) / 2;
  // With count 12 and n 4, a full triangle spells 10 copies in 4 codes and the other 2 copies cost
  // 2 more.
  Int64 cost = 0;
  while (per <= count) {
    cost += n;
    count -= per;
  }
  if (count > 0) {
    // The smallest r with r(r + 1)/2 >= count.
    Int64 r = IntegerRoot(count);
    while (r * (r + 1) >= 2 * count) --r;
    while (r * (r + 1) < 2 * count) ++r;
    cost += r;
  }
  return cost;
}

void TRLEEncoder::PackPixels() {
  bumpStart_ = clearCode_ - 1;
  clearStart_ = codeSize_ <= 3 ? 9 : clearCode_ - 2;
  mostCodes_ = 4095 - firstFreeCode_;
  EmitClear();
  Int64 count = 0;
  runValue_ = -1;
  do {
    const Integer c = TakePixel();
    if (count > 0 && c != runValue_) {
      SpellRun(count);
      count = 0;
    }
    if (c == runValue_) {
      ++count;
    } else {
      runValue_ = c;
      count = 1;
    }
  } while (NextPixel());
  SpellRun(count);
}

void TRLEEncoder::EmitClear() {
  bumpPoint_ = bumpStart_;
  clearPoint_ = clearStart_;
  codesSinceClear_ = 0;
  tableLength_ = 0;
  TGIFEncoder::EmitClear();
  codeWidth_ = initialCodeWidth_;
}

void TRLEEncoder::EmitCounted(Integer code) {
  justCleared_ = false;
  EmitCode(code);
  ++codesSinceClear_;
  // The decoder widens when its next free code, clear + 1 + codes since the
  // clear code, reaches the next power of two.
  if (codesSinceClear_ >= bumpPoint_) {
    ++codeWidth_;
    bumpPoint_ += 1 << (codeWidth_ - 1);
  }
  // Tested after the widening, so that a clear code due now goes out at the width just reached.
  if (codesSinceClear_ >= clearPoint_) EmitClear();
}

void TRLEEncoder::WidenClearPoint() { clearPoint_ = mostCodes_; }

void TRLEEncoder::RestoreClearPoint() {
  clearPoint_ = clearStart_;
  if (codesSinceClear_ >= clearPoint_) EmitClear();
}

void TRLEEncoder::SpellRun(Int64 count) {
  if (count == 1)
    EmitCounted(runValue_);
  else if (justCleared_)
    SpellRunAfterClear(count);
  else if (tableLength_ >= 2 && tableValue_ == runValue_)
    SpellRunFromTable(count);
  else
    SpellRunPlainOrReset(count);
}

void TRLEEncoder::SpellRunPlainOrReset(Int64 count) {
  // The 1 is the clear code: 4 copies stay literals, as 3 + 1 saves nothing, while 5 are worth it.
  if (count > RunCodeCost(count, mostCodes_) + 1) {
    EmitClear();
    SpellRunAfterClear(count);
    return;
  }
  for (; count > 0; --count) EmitCounted(runValue_);
}

void TRLEEncoder::SpellRunAfterClear(Int64 count) {
  WidenClearPoint();
  tableValue_ = runValue_;
  // Eight copies go out as 1, 2, 3 and 2. tableLength_ is set before each code, since a clear code
  // inside EmitCounted must zero it last.
  Int64 n = 1;
  while (count > 0) {
    if (n == 1) {
      tableLength_ = 1;
      EmitCounted(runValue_);
      count -= 1;
    } else if (n <= count) {
      // The decoder's next free code: the previous string and its own first
      // value, n copies.
      tableLength_ = static_cast<Integer>(n);
      EmitCounted(CopiesCode(n));
      count -= n;
    } else {
      ++tableLength_;
      EmitCounted(count == 1 ? runValue_ : CopiesCode(count));
      break;
    }
    n = codesSinceClear_ == 0 ? 1 : n + 1;
  }
  RestoreClearPoint();
}

void TRLEEncoder::SpellRunFromTable(Int64 count) {
  const Int64 length = tableLength_;
  Int64 reps = count / length;
  Int64 rest = count % length;
  Int64 extra = rest > 0 ? 1 : 0;
  if (codesSinceClear_ + reps + extra > mostCodes_) {
    // Just enough full strings to reach the clear point; what is left is then priced from a fresh
    // table, clear code included.
    reps = mostCodes_ - codesSinceClear_;
    rest = count - reps * length;
    extra = RunCodeCost(rest, mostCodes_) + 1;
  }
  if (RunCodeCost(count, mostCodes_) + 1 < reps + extra) {
    EmitClear();
    SpellRunAfterClear(count);
    return;
  }
  WidenClearPoint();
  for (Int64 i = 0; i < reps; ++i) EmitCounted(CopiesCode(length));
  if (rest > 0) {
    if (justCleared_)  // the last code filled the table
      SpellRunAfterClear(rest);
    else
      EmitCounted(rest == 1 ? runValue_ : CopiesCode(rest));
  }
  RestoreClearPoint();
}
