// What the extension explorer shows of an extension and how it reads edited
// values back: the disposal names, the dump of an application extension's
// data, and the checks that keep an edited value inside its field.
#pragma once

#include <string>

#include "gif/GIFExtensions.h"
#include "platform/classes/Classes.h"

// The names of disposal methods 0 to 3, in the property editor's order.
inline constexpr const char* kDisposalNames[4] = {"None specified", "Do not dispose", "Background",
                                                  "Previuos"};
// The name of a disposal method; "Reserved (N)" for the reserved 4 to 7.
std::string DisposalName(Integer disposal);
// The method of a disposal name; -1 for any other text.
Integer DisposalFromName(const std::string& name);

// The data of an unknown application extension as the explorer's memo
// shows it: per sub-block a heading, a rule, 16 bytes a line in hexadecimal
// and as characters, and an empty line.
TStrings AppExtensionDump(const TGIFUnknownAppExtension& extension);

// The whole number in an edited value, when it lies in min..max; otherwise
// an Exception that names the property and its range ("text" that is no
// number gives the class library's conversion error).
Integer CheckedRowValue(const std::string& property, const std::string& text, Integer min, Integer max);

// The delay in hundredths of a second for a delay in milliseconds (rounded,
// halves to even): 125 gives 12, 135 gives 14.
Word DelayFromMilliseconds(Integer milliseconds);
// The largest delay in milliseconds that a graphic control extension holds.
inline constexpr Integer kMaxDelayMilliseconds = 655350;
