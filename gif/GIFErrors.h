// The GIF library's exception, its warning triple and its message table.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

// Format and model errors of the GIF library.
class GIFException : public EInvalidGraphic {
public:
  using EInvalidGraphic::EInvalidGraphic;
};

[[noreturn]] void RaiseGIFError(const std::string& message);

// Warning severities; the library reports gsWarning.
enum : Byte { gsInfo = 0, gsWarning = 1, gsError = 2 };

// The library's messages.
namespace gifmsg {
inline constexpr const char* PrematureEOF = "Premature end of data";
inline constexpr const char* ColorTableOverflow = "Color table overflow";
inline constexpr const char* InvalidColor = "Invalid color index";
inline constexpr const char* EmptyColorMap = "Color table is empty";
inline constexpr const char* UnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* BadSignature = "Invalid GIF signature";
inline constexpr const char* DecoderUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* CircularTable = "Circular decoder table entry";
inline constexpr const char* InvalidStream = "Invalid stream operation";
inline constexpr const char* ColorNotInTable = "Color not in color table";
inline constexpr const char* HeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* WidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* ExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* BadPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* EmptyImage = "Image is empty";
inline constexpr const char* BadExtensionIntroducer = "Invalid extension introducer";
inline constexpr const char* UnknownExtension = "Unknown extension type";
inline constexpr const char* ExtensionLabelMismatch =
    "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* BadTrailer = "Invalid Image trailer";
inline constexpr const char* BadAppExtensionSize = "Unsupported Application Extension block size";
inline constexpr const char* InvalidData = "Invalid GIF data";
inline constexpr const char* UnknownBlock = "Unknown GIF block type";
inline constexpr const char* UnsupportedObject = "Object type not supported for operation";
inline constexpr const char* NoColorTable = "No global or local color table defined";
inline constexpr const char* BadBitsPerPixel = "Invalid Bits Per Pixel value";
inline constexpr const char* ClipboardStoreFailed = "Failed to store GIF on clipboard";
inline constexpr const char* UnsupportedClipboardFormat = "Unsupported clipboard format";
inline constexpr const char* InvalidReductionMethod = "Invalid reduction method";
inline constexpr const char* UnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* InvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* InvalidDimensions = "Invalid image dimensions";
inline constexpr const char* NoDIB = "Image has no DIB";
inline constexpr const char* ScanLineRange = "Scan line index out of range";
inline constexpr const char* DIBAllocFailed = "Failed to allocate memory for GIF DIB";
inline constexpr const char* OutOfResources = "Out of system resources";
// Frames and bitmaps from outside data are refused above this many pixels.
inline constexpr const char* ImageTooLarge = "Image is too large";

// Progress texts and the format name.
inline constexpr const char* Loading = "Loading...";
inline constexpr const char* Saving = "Saving...";
inline constexpr const char* Converting = "Converting...";
inline constexpr const char* Rendering = "Rendering...";
inline constexpr const char* Copying = "Copying...";
inline constexpr const char* Optimizing = "Optimizing...";
inline constexpr const char* FormatName = "GIF Image";
}  // namespace gifmsg

// The largest frame or bitmap, in pixels, that the library accepts from
// outside data (2^28).
inline constexpr Int64 MaxImagePixels = Int64(1) << 28;
// The most pixels that all frames of one file may hold together, so that a
// few hundred bytes declaring many huge frames cannot exhaust memory (a
// pixel is a byte): by default the smaller of a quarter of the machine's
// memory and LoadBudgetCap, at least 2^28 so that every single frame fits;
// in the fuzzing build 2^24, which keeps every input inside its one second.
inline constexpr Int64 LoadBudgetCap = Int64(1) << 30;
Int64 MaxLoadedPixels();
// Sets that budget; 0 gives the default back.
void SetMaxLoadedPixels(Int64 pixels);
// The most pixels that the frames of one file may declare beyond what their
// image data can fill (those keep the frame's fill value): a sixteenth of
// the budget. A damaged file whose data ends early stays readable; a file
// that declares pictures its data cannot fill costs no more than this.
Int64 MaxUnfilledPixels();
// Raises GIFException "Image is too large" when width x height (computed
// in 64 bits) is above MaxImagePixels.
void CheckImageSize(Int64 width, Int64 height);
