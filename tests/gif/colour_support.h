// Pictures and palette readers shared by the colour tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFErrors.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"

namespace colourtest {

using Rgb = std::array<Byte, 3>;  // red, green, blue

// A 24-bit picture with what photographs have: smooth gradients, soft
// blobs, fine texture and hard edges.
std::unique_ptr<TBitmap> PhotoLikeBitmap(Integer width, Integer height, unsigned seed = 1);
// A 24-bit picture of the given pixels, rows from the top.
std::unique_ptr<TBitmap> BitmapOf(const std::vector<std::vector<Rgb>>& rows);

// The pixels of any bitmap as 24-bit colours, rows from the top (the
// bitmap itself is not changed).
std::vector<std::vector<Rgb>> PixelsOf(TBitmap& bitmap);
// The row bytes of an 8-bit bitmap: one index per pixel, rows from the top.
std::vector<std::vector<Byte>> IndicesOf(TBitmap& bitmap);
// The colour table as the bitmap's BMP form stores it.
std::vector<RGBQUAD> ColourTableOf(TBitmap& bitmap);
std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette);

// Deletes a palette made for a test.
struct PaletteOwner {
  HPALETTE handle;
  ~PaletteOwner() {
    if (handle) DeleteObject(handle);
  }
};

// Expects f to raise GIFException with the message.
template <class F>
void ExpectGIFError(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

// Peak signal-to-noise ratio in dB of two pictures of one size.
double Psnr(const std::vector<std::vector<Rgb>>& a, const std::vector<std::vector<Rgb>>& b);

// ImageMagick's /usr/bin/convert with `options` applied to the picture;
// empty when the program is not there or fails.
std::vector<std::vector<Rgb>> ConvertWithImageMagick(const std::vector<std::vector<Rgb>>& picture,
                                                     const std::string& options);

// The first frame of one of FFmpeg's test sources (a lavfi source such as
// "smptebars=size=64x48"); empty when /usr/bin/ffmpeg is not there or fails.
std::vector<std::vector<Rgb>> FfmpegTestPicture(const std::string& source);

}  // namespace colourtest
