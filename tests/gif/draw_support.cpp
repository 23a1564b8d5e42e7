/*
 * Builds GIF files in memory with giflib and turns bitmaps and PNG files into plain RGBA pictures
 * that can be compared. EncodeGif gathers giflib's output in a byte vector through WriteToMemory,
 * and LoadImage feeds such bytes to an image through a stream. ReadPng and PictureOf fill the same
 * top-down Picture layout. Failures of giflib are thrown as exceptions, while ReadPng returns
 * false when libpng fails.
 */
#include "draw_support.h"

#include <gif_lib.h>
#include <png.h>

#include <cstring>
#include <stdexcept>

#include "gif/DIB.h"
#include "gif/GIFImage.h"

namespace drawcheck {

namespace {

// giflib hands each piece of output to this callback, and UserData is the vector given to
// EGifOpen. Returning anything but count would be taken as a failed write.
int WriteToMemory(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

void Check(int result, GifFileType* gif, const char* what) {
  if (result != GIF_OK)
    throw std::runtime_error(std::string("giflib: ") + what + ": " + GifErrorString(gif->Error));
}

}  // namespace

Bytes EncodeGif(int width, int height, const std::vector<Rgb>& colors,
                const std::vector<FrameSpec>& frames) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToMemory, &error);
  if (gif == nullptr) throw std::runtime_error("giflib cannot open a writer");
  // giflib wants a colour table whose size is a power of two. Three colours give bits = 2 and four
  // entries, the last of them left black.
  int bits = 1;
  while ((1 << bits) < int(colors.size())) ++bits;
  std::vector<GifColorType> entries(size_t(1) << bits);
  for (size_t i = 0; i < colors.size(); ++i)
    entries[i] = {GifByteType(colors[i].r), GifByteType(colors[i].g), GifByteType(colors[i].b)};
  ColorMapObject* map = GifMakeMapObject(int(entries.size()), entries.data());
  // Must come before the screen descriptor, because the version is written with it, and the
  // graphic control extension belongs to 89a.
  EGifSetGifVersion(gif, true);
  try {
    Check(EGifPutScreenDesc(gif, width, height, bits, 0, map), gif, "screen");
    for (const FrameSpec& frame : frames) {
      if (frame.transparent >= 0) {
        GifByteType control[4] = {1, 0, 0, GifByteType(frame.transparent)};
        Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), gif, "control");
      }
      Check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, nullptr),
            gif, "descriptor");
      // EGifPutLine masks the indices in the buffer it is given, so each row is copied out of the
      // constant frame first.
      std::vector<GifPixelType> line(size_t(frame.width));
      for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) line[x] = GifPixelType(frame.pixels[size_t(y) * frame.width + x]);
        Check(EGifPutLine(gif, line.data(), frame.width), gif, "line");
      }
    }
  } catch (...) {
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
    throw;
  }
  GifFreeMapObject(map);
  // Closing writes the trailer, so out is a complete file only after this call.
  if (EGifCloseFile(gif, &error) != GIF_OK) throw std::runtime_error("giflib cannot close the file");
  return out;
}

void LoadImage(TGIFImage& image, const Bytes& file) {
  TMemoryStream stream(std::vector<Byte>(file.begin(), file.end()));
  image.LoadFromStream(stream);
}

bool ReadPng(const std::string& fileName, Picture& out) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, fileName.c_str())) return false;
  // Set before PNG_IMAGE_SIZE, which derives its four bytes per pixel from the format.
  png.format = PNG_FORMAT_RGBA;
  out.width = int(png.width);
  out.height = int(png.height);
  out.rgba.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

Picture PictureOf(TBitmap& bitmap) {
  TBitmap copy;
  copy.Assign(&bitmap);
  Picture result;
  result.width = copy.Width();
  result.height = copy.Height();
  result.rgba.assign(size_t(result.width) * result.height * 4, 255);
  if (result.width == 0 || result.height == 0) return result;
  TDIBReader rows(copy, pf24bit);
  for (int y = 0; y < result.height; ++y) {
    const Byte* bgr = static_cast<const Byte*>(rows.RowAddress(y));
    for (int x = 0; x < result.width; ++x) {
      std::uint8_t* p = &result.rgba[4 * (size_t(y) * result.width + x)];
      p[0] = bgr[3 * x + 2];
      p[1] = bgr[3 * x + 1];
      p[2] = bgr[3 * x];
    }
  }
  return result;
}

void FillBitmap(TBitmap& bitmap, int width, int height, Rgb color) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  // Red goes in the lowest byte and blue in the third: {255, 0, 0} becomes 0x0000FF. PixelOf
  // unpacks in the same order.
  bitmap.Canvas()->Brush()->SetColor(TColor(color.r | (color.g << 8) | (color.b << 16)));
  bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
}

Rgb PixelOf(TBitmap& bitmap, int x, int y) {
  TColor c = bitmap.Canvas()->Pixels(x, y);
  return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
}

}  // namespace drawcheck
