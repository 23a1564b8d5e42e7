// The explorer's view of extension data and its checks of edited values.
#include "editor/core/ExtensionRows.h"

#include "platform/rtl/SysUtils.h"

std::string DisposalName(Integer disposal) {
  // The range test guards the table index: 5 gives "Reserved (5)".
  if (disposal >= 0 && disposal < 4) return kDisposalNames[disposal];
  return "Reserved (" + IntToStr(disposal) + ")";
}

Integer DisposalFromName(const std::string& name) {
  for (Integer i = 0; i < 4; ++i)
    if (name == kDisposalNames[i]) return i;
  return -1;
}

namespace {
// A byte as the dump's character column shows it.
char Printable(Byte value) {
  // The gap from 0x5B to 0x60 shows as dots, so [ and _ do too.
  const bool shown = (value >= 0x20 && value <= 0x5A) || (value >= 0x61 && value <= 0x7A);
  return shown ? static_cast<char>(value) : '.';
}
}  // namespace

TStrings AppExtensionDump(const TGIFUnknownAppExtension& extension) {
  constexpr Integer kBytesPerLine = 16;
  TStrings lines;
  for (Integer block = 0; block < extension.RawBlocks.Count(); ++block) {
    const TGIFBlock& data = *extension.RawBlocks[block];
    const Integer size = data.ByteCount();
    lines.Add(Format("Block: %.2d   Size: %.3d bytes", block, size));
    // 65 is the width of a full line: 16 times 3 for the hexadecimal, one space, 16 characters.
    lines.Add(std::string(65, '-'));
    for (Integer start = 0; start < size; start += kBytesPerLine) {
      const Integer count = std::min(kBytesPerLine, size - start);
      std::string hex, text;
      for (Integer i = 0; i < count; ++i) {
        const Byte value = data.Bytes()[start + i];
        hex += IntToHex(value, 2) + " ";
        text += Printable(value);
      }
      // A short last line is padded so its characters stay in column: 4 bytes take 12 places and
      // get 36 spaces.
      hex += std::string(static_cast<size_t>(3 * (kBytesPerLine - count)), ' ');
      lines.Add(hex + " " + text);
    }
    lines.Add("");
  }
  return lines;
}

Integer CheckedRowValue(const std::string& property, const std::string& text, Integer min, Integer max) {
  const Integer value = StrToInt(text);
  if (value < min || value > max)
    throw Exception(Format("%s must be from %d to %d.", property, min, max));
  return value;
}

Word DelayFromMilliseconds(Integer milliseconds) {
  // Dividing by 10.0 keeps the half for Round to see. The cast keeps only 16 bits, so 655360 would
  // become 0; callers must hold values to kMaxDelayMilliseconds.
  return static_cast<Word>(Round(milliseconds / 10.0));
}
