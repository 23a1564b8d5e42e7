/*
 * Makes the test pictures and takes bitmaps apart again for the colour tests. Pictures travel as
 * rows of red, green, blue triples: BitmapOf turns them into a 24-bit bitmap and PixelsOf brings
 * them back, while ColourTableOf and EntriesOf expose the palettes. The two external programs
 * exchange pictures with the tests as binary PPM files in a temporary folder that is removed after
 * the run. Both report a missing program or a failed run as an empty picture, which callers have
 * to check for.
 */
#include "tests/gif/colour_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/classes/Classes.h"

namespace colourtest {

std::unique_ptr<TBitmap> PhotoLikeBitmap(Integer width, Integer height, unsigned seed) {
  // Every random number comes from this one generator, so the seed fixes the picture as long as
  // the number and order of the draws stay the same. The braced lists below are evaluated from
  // left to right, which keeps that order defined.
  std::mt19937 random(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  struct Blob { double x, y, radius, r, g, b; };
  std::vector<Blob> blobs(7);
  for (Blob& blob : blobs)
    blob = {uniform(0, width), uniform(0, height), uniform(0.1, 0.4) * std::max(width, height),
            uniform(-120, 120), uniform(-120, 120), uniform(-120, 120)};
  struct Box { Integer left, top, right, bottom; Rgb colour; };
  std::vector<Box> boxes(3);
  for (Box& box : boxes) {
    const Integer left = Integer(uniform(0, width * 0.8)), top = Integer(uniform(0, height * 0.8));
    box = {left, top, left + Integer(uniform(2, width * 0.2)), top + Integer(uniform(2, height * 0.2)),
           Rgb{Byte(uniform(0, 255)), Byte(uniform(0, 255)), Byte(uniform(0, 255))}};
  }
  std::vector<std::vector<Rgb>> rows(static_cast<size_t>(height), std::vector<Rgb>(static_cast<size_t>(width)));
  for (Integer y = 0; y < height; ++y) {
    for (Integer x = 0; x < width; ++x) {
      // Red climbs from 40 towards 210 from left to right, green from 60 towards 210 from top to
      // bottom, and blue swings between 48 and 208 in diagonal waves.
      double c[3] = {40 + 170.0 * x / std::max(1, width), 60 + 150.0 * y / std::max(1, height),
                     128 + 80 * std::sin(0.05 * (x + 2 * y))};
      for (const Blob& blob : blobs) {
        // The squared distance is measured in radii, so a blob adds its full colour at the centre,
        // about 37 % of it one radius away, and fades out without an edge.
        const double d2 = ((x - blob.x) * (x - blob.x) + (y - blob.y) * (y - blob.y)) / (blob.radius * blob.radius);
        const double w = std::exp(-d2);
        c[0] += w * blob.r;
        c[1] += w * blob.g;
        c[2] += w * blob.b;
      }
      // Grain from -8 to 8 that depends on position and seed alone. For x = 1, y = 0 and seed 1
      // the sum is 7950, its remainder by 17 is 11, and the grain is 3.
      const double grain = double((x * 7919 + y * 104729 + Integer(seed) * 31) % 17) - 8;
      Rgb& pixel = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      // The clamp has to come before the conversion: blobs and grain can push a channel below 0 or
      // above 255, and converting such a double to a byte is undefined.
      for (int i = 0; i < 3; ++i) pixel[static_cast<size_t>(i)] = Byte(std::clamp(c[i] + grain, 0.0, 255.0));
      // Boxes go on last and replace the pixel, so they stay flat with hard edges. Where boxes
      // overlap, the later one wins.
      for (const Box& box : boxes)
        if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) pixel = box.colour;
    }
  }
  return BitmapOf(rows);
}

std::unique_ptr<TBitmap> BitmapOf(const std::vector<std::vector<Rgb>>& rows) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  // The first row sets the width. All rows must have that length, since each is written out in
  // full into its scan line.
  const Integer height = Integer(rows.size()), width = rows.empty() ? 0 : Integer(rows[0].size());
  bitmap->SetSize(width, height);
  for (Integer y = 0; y < height; ++y) {
    // Fetching each scan line anew steps over the padding at the end of rows. The bytes are stored
    // blue first.
    Byte* row = static_cast<Byte*>(bitmap->ScanLine(y));
    for (const Rgb& pixel : rows[static_cast<size_t>(y)]) {
      *row++ = pixel[2];
      *row++ = pixel[1];
      *row++ = pixel[0];
    }
  }
  return bitmap;
}

std::vector<std::vector<Rgb>> PixelsOf(TBitmap& bitmap) {
  TBitmap copy;
  copy.Assign(&bitmap);
  // The conversion is done on the copy, and it resolves indices through the colour table, so
  // indexed and 24-bit bitmaps can be compared.
  copy.SetPixelFormat(pf24bit);
  std::vector<std::vector<Rgb>> rows;
  for (Integer y = 0; y < copy.GetHeight(); ++y) {
    const Byte* row = static_cast<const Byte*>(copy.ScanLine(y));
    auto& out = rows.emplace_back();
    for (Integer x = 0; x < copy.GetWidth(); ++x, row += 3) out.push_back(Rgb{row[2], row[1], row[0]});
  }
  return rows;
}

std::vector<std::vector<Byte>> IndicesOf(TBitmap& bitmap) {
  std::vector<std::vector<Byte>> rows;
  for (Integer y = 0; y < bitmap.GetHeight(); ++y) {
    const Byte* row = static_cast<const Byte*>(bitmap.ScanLine(y));
    // Takes one byte per pixel and leaves the row padding out, so the bitmap must already be
    // 8-bit.
    rows.emplace_back(row, row + bitmap.GetWidth());
  }
  return rows;
}

std::vector<RGBQUAD> ColourTableOf(TBitmap& bitmap) {
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  const std::vector<Byte>& bmp = stream.Bytes();
  // 14 bytes of file header and 40 of info header; anything shorter has no complete header to
  // read.
  if (bmp.size() < 54) return {};
  auto get32 = [&](size_t at) {
    return Cardinal(bmp[at]) | Cardinal(bmp[at + 1]) << 8 | Cardinal(bmp[at + 2]) << 16 | Cardinal(bmp[at + 3]) << 24;
  };
  const Cardinal headerSize = get32(14), offset = get32(10);
  std::vector<RGBQUAD> table;
  // The table fills the gap between the headers and the pixel data. With 2 colours the pixels
  // start at 62, so two entries of 4 bytes are read from 54; a 24-bit bitmap whose pixels start at
  // 54 gives an empty table.
  for (size_t at = 14 + headerSize; at + 4 <= offset && at + 4 <= bmp.size(); at += 4)
    table.push_back(RGBQUAD{bmp[at], bmp[at + 1], bmp[at + 2], bmp[at + 3]});
  return table;
}

std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette) {
  // The first call passes no buffer and only asks for the number of entries; the second fills
  // them, and the list is cut to what was really copied.
  std::vector<PALETTEENTRY> entries(GetPaletteEntries(palette, 0, 0, nullptr));
  entries.resize(GetPaletteEntries(palette, 0, UINT(entries.size()), entries.data()));
  return entries;
}

double Psnr(const std::vector<std::vector<Rgb>>& a, const std::vector<std::vector<Rgb>>& b) {
  double sum = 0;
  size_t count = 0;
  for (size_t y = 0; y < a.size() && y < b.size(); ++y)
    for (size_t x = 0; x < a[y].size() && x < b[y].size(); ++x)
      for (size_t c = 0; c < 3; ++c, ++count) {
        const double d = double(a[y][x][c]) - double(b[y][x][c]);
        sum += d * d;
      }
  // Without a common sample there is no ratio, and 0 makes a lower bound on quality fail.
  // Identical pictures would divide by zero, hence infinity.
  if (count == 0) return 0;
  if (sum == 0) return INFINITY;
  // Sum over count is the mean squared error. If every sample is off by 1, the result is about
  // 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 * double(count) / sum);
}

namespace {

void WritePpm(const std::string& path, const std::vector<std::vector<Rgb>>& picture) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << (picture.empty() ? 0 : picture[0].size()) << " " << picture.size() << "\n255\n";
  for (const auto& row : picture)
    for (const Rgb& pixel : row) out.write(reinterpret_cast<const char*>(pixel.data()), 3);
}

std::vector<std::vector<Rgb>> ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  size_t width = 0, height = 0, maximum = 0;
  if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255) return {};
  // Skips exactly the one whitespace byte that ends the header. Skipping more could swallow pixel
  // bytes that happen to look like whitespace.
  in.get();
  std::vector<std::vector<Rgb>> rows(height, std::vector<Rgb>(width));
  for (auto& row : rows)
    for (Rgb& pixel : row) in.read(reinterpret_cast<char*>(pixel.data()), 3);
  // A file that ends early puts the stream in a failed state, and the partly filled rows are
  // dropped.
  return in ? rows : std::vector<std::vector<Rgb>>{};
}

}  // namespace

std::vector<std::vector<Rgb>> ConvertWithImageMagick(const std::vector<std::vector<Rgb>>& picture,
                                                     const std::string& options) {
  if (access("/usr/bin/convert", X_OK) != 0) return {};
  // mkdtemp writes the unique name over the X characters, so this has to be a modifiable array.
  char folder[] = "/tmp/pelisko-colour-XXXXXX";
  if (!mkdtemp(folder)) return {};
  const std::string source = std::string(folder) + "/in.ppm", target = std::string(folder) + "/out.ppm";
  WritePpm(source, picture);
  // The options stay unquoted so that the shell splits them into separate arguments.
  const std::string command = "/usr/bin/convert " + source + " " + options + " " + target + " 2>/dev/null";
  std::vector<std::vector<Rgb>> result;
  if (std::system(command.c_str()) == 0) result = ReadPpm(target);
  // The result is already in memory, so the folder can go whether or not the program succeeded.
  std::filesystem::remove_all(folder);
  return result;
}

std::vector<std::vector<Rgb>> FfmpegTestPicture(const std::string& source) {
  if (access("/usr/bin/ffmpeg", X_OK) != 0) return {};
  char folder[] = "/tmp/pelisko-colour-XXXXXX";
  if (!mkdtemp(folder)) return {};
  const std::string target = std::string(folder) + "/out.ppm";
  // The test source would run on without end, so one frame is requested; -nostdin keeps the
  // program from reading the test's input.
  const std::string command = "/usr/bin/ffmpeg -nostdin -loglevel error -f lavfi -i " + source +
                              " -frames:v 1 " + target + " 2>/dev/null";
  std::vector<std::vector<Rgb>> result;
  if (std::system(command.c_str()) == 0) result = ReadPpm(target);
  std::filesystem::remove_all(folder);
  return result;
}

}  // namespace colourtest
