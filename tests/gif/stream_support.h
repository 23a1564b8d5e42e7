// A memory stream that takes at most a given number of bytes, like a full
// disk: the target of the tests of failed writes.
#pragma once

#include <algorithm>

#include "platform/classes/Classes.h"

class TFullStream : public TMemoryStream {
public:
  explicit TFullStream(Integer room) : room_(room) {}
  Integer Write(const void* buffer, Integer count) override {
    const Integer n = std::min(count, room_);
    room_ -= n;
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

private:
  Integer room_;
};
