// The run-length pixel coder: codes that every LZW decoder reads, made
// without a string table. After a clear code and a literal p, the decoder
// reads the code it is about to define as "the previous string and its own
// first value", so p, clear + 2, clear + 3, ..., clear + n spell
// n(n + 1)/2 copies of p, and the codes clear + 2 .. clear + n then stand
// for 2 .. n copies of p until the next clear code.
#pragma once

#include "gif/GIFWriter.h"

// floor(sqrt(x)); x below 2 is answered unchanged.
Int64 IntegerRoot(Int64 x);

class TRLEEncoder final : public TGIFEncoder {
public:
  // Codes needed to spell count copies of one value from a fresh table when
  // a table may take n codes.
  static Int64 RunCodeCost(Int64 count, Int64 n);

protected:
  void EmitClear() override;
  void PackPixels() override;

private:
  void EmitCounted(Integer code);
  void WidenClearPoint();
  void RestoreClearPoint();
  // The code that stands for k copies of the table value.
  Integer CopiesCode(Int64 k) const { return static_cast<Integer>(clearCode_ + k); }
  void SpellRun(Int64 count);
  void SpellRunAfterClear(Int64 count);
  void SpellRunPlainOrReset(Int64 count);
  void SpellRunFromTable(Int64 count);

  Integer mostCodes_ = 0;        // codes allowed between two clear codes in a long run
  Integer bumpStart_ = 0;        // code count of the first widening after a clear code
  Integer clearStart_ = 0;       // the normal clear point
  Integer runValue_ = -1;        // pixel value of the current run
  Integer tableLength_ = 0;      // the decoder holds codes for 2 .. tableLength_ copies
  Integer tableValue_ = 0;       // of this value
  Integer codesSinceClear_ = 0;
  Integer clearPoint_ = 0;       // a clear code follows when codesSinceClear_ reaches it
  Integer bumpPoint_ = 0;        // the code width grows when codesSinceClear_ reaches it
};
