// AVI video in and out of GIF images, below the main window: converting the
// first video stream of a file into a new GIF image, and writing an image as
// a video of uncompressed palettised key frames. The main window adds the
// cursor, the progress bar, the preview and the message loop through the
// callbacks; every failure is an Exception with the step's message.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gif/GIFImage.h"
#include "platform/services/avi/AviFile.h"

namespace avimsg {
inline constexpr const char* OpenFile = "Failed to open AVI file";
inline constexpr const char* OpenStream = "Failed to open AVI stream";
inline constexpr const char* StreamInfo = "Failed to get AVI stream info";
inline constexpr const char* FormatSize = "Failed to get AVI stream format size";
inline constexpr const char* Format = "Failed to get AVI stream format";
inline constexpr const char* StartStream = "Failed to start AVI stream";
inline constexpr const char* StartDecompression = "Failed to start AVI decompression";
inline constexpr const char* Decompress = "Failed to decompress AVI frame";
inline constexpr const char* CreateFile = "Failed to create AVI file";
inline constexpr const char* BitmapInfo = "Failed to retrieve bitmap info";
inline constexpr const char* CreateStream = "Failed to create AVI stream";
inline constexpr const char* SetFormat = "Failed to set AVI stream format";
inline constexpr const char* AddFrame = "Failed to add frame to AVI";
inline constexpr const char* NoFrames = "The AVI stream has no frames";
inline constexpr const char* NothingToExport = "The project has no frames to export";
inline constexpr const char* MissingFrames = "Frames missing from the AVI stream";
}  // namespace avimsg

// The delay of every converted frame, in hundredths of a second: one sample
// of the stream (scale / rate seconds), rounded to the nearest hundredth with
// halves up; scale div 100 for a stream without a rate. The low 16 bits.
Word AviFrameDelay(DWORD scale, DWORD rate);

struct TAviConversionEvents {
  // The positions that the conversion will go through, before the first.
  std::function<void(Integer first, Integer last)> Begin;
  // Before each frame is decoded.
  std::function<void(Integer position)> BeforeFrame;
  // After each frame has joined the image: the frame's bitmap.
  std::function<void(TBitmap& frame)> Converted;
  // The converted image's warning event: the frames that a stream's header
  // promises and its data does not hold are reported through it, after the
  // frames that are there.
  TGIFWarning Warning;
};

// The first video stream of the file as a new GIF image that loops without
// end, every frame with the stream's delay, frames of more than 8 bits
// reduced to octree colours with the system colours, dithered. Frames are
// decoded and reduced side by side on the worker pool and appended in
// order; the events run on the calling thread. A stream whose data ends
// before the frames its header promises gives the frames that are there and
// the warning MissingFrames ("...: missing of promised"); one without any
// fails with Decompress.
std::unique_ptr<TGIFImage> ConvertAviToGifImage(const std::string& fileName,
                                                const TAviConversionEvents& events = {});

// The one delay that every exported frame gets, and whether some frame has a
// local colour table: the last delay found walking the frames, stopping once
// a local table has been seen and the delay is not 0; at least 1.
Word ChooseAviFrameDelay(TGIFImage& image, bool& localTables);

// Writes the image as an AVI file: each sample is the logical screen as a
// viewer sees it at that frame, in frame 0's palette (the 216-colour one,
// with the image's drawing options changed to dithering, when a frame has a
// local colour table). Empty frames leave their position empty. beforeFrame
// runs before each frame. A failure leaves an existing file as it was.
void ExportGifImageToAvi(TGIFImage& image, const std::string& fileName,
                         const std::function<void()>& beforeFrame = {});
