// A stream that does not show its bytes: readers that take bytes in place
// from memory read it piece by piece instead, as they read a file.
#pragma once

#include "platform/classes/Classes.h"

class TPieceStream : public TMemoryStream {
public:
  using TMemoryStream::TMemoryStream;
  const Byte* Contiguous(Int64& count) override {
    count = 0;
    return nullptr;
  }
};
