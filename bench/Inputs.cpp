/*
 * Generates pixels from integer hashes of coordinates, seeds and frame numbers, with no random
 * state, so a picture depends only on its arguments. The photo path layers value noise into a
 * landscape, pans a smaller window over it and dithers to palette indices. The screen path paints
 * a whole desktop per frame, back to front, then replaces pixels equal to the previous frame's
 * with the transparent index. Both rely on the index arithmetic matching the order in which their
 * palettes are filled.
 */
#include "bench/Inputs.h"

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// The nested mixing makes the order of the arguments count, so (x, y) and (y, x) give unrelated
// values. Going through unsigned lets negative coordinates and overflowing products wrap with
// defined results.
std::uint32_t Hash(int a, int b, int c) {
  return Mix(static_cast<std::uint32_t>(a) * 0x9E3779B1U ^
             Mix(static_cast<std::uint32_t>(b) * 0x85EBCA77U ^ Mix(static_cast<std::uint32_t>(c))));
}

// 0 <= value < 1.
float Unit(std::uint32_t h) { return static_cast<float>(h >> 8) * (1.0F / 16777216.0F); }

float Smooth(float t) { return t * t * (3 - 2 * t); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

float SmoothStep(float edge0, float edge1, float x) {
  return Smooth(std::clamp((x - edge0) / (edge1 - edge0), 0.0F, 1.0F));
}

// Value noise on the integer lattice, smoothly interpolated; 0..1.
float Noise(float x, float y, int seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float u = Smooth(x - fx), v = Smooth(y - fy);
  const float a = Unit(Hash(ix, iy, seed)), b = Unit(Hash(ix + 1, iy, seed));
  const float c = Unit(Hash(ix, iy + 1, seed)), d = Unit(Hash(ix + 1, iy + 1, seed));
  return Lerp(Lerp(a, b, u), Lerp(c, d, u), v);
}

// Octaves of value noise, each of half the weight and twice the frequency; 0..1.
float Fractal(float x, float y, int seed, int octaves) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // A seed of its own keeps each octave from repeating the lattice before it at half the size.
    sum += weight * Noise(x, y, seed + 31 * o);
    total += weight;
    weight *= 0.5F;
    x *= 2;
    y *= 2;
  }
  // Four octaves weigh 1 + 0.5 + 0.25 + 0.125 = 1.875; octaves must be at least 1.
  return sum / total;
}

struct Color {
  float r, g, b;
};

Color Mixed(Color a, Color b, float t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)}; }
Color Scaled(Color a, float f) { return {a.r * f, a.g * f, a.b * f}; }

// Clamped first because converting an out-of-range float to an integer is undefined; 255.5 still
// truncates to 255.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0F, 255.0F) + 0.5F); }

// Colours one pixel by itself: the two ridge heights in its column decide between sky, far hills
// and near field, then trees and noise go on top. The result may fall slightly outside 0..255,
// which ToByte clamps.
Color Landscape(int x, int y, int width, int height) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float far = h * (0.45F + 0.06F * std::sin(fx * 0.006F) + 0.10F * (Fractal(fx / 120, 0, 1, 4) - 0.5F));
  const float near = h * (0.64F + 0.05F * std::sin(fx * 0.011F + 1.3F) +
                          0.12F * (Fractal(fx / 90, 5, 2, 4) - 0.5F));
  Color c;
  if (fy < far) {
    c = Mixed({50, 100, 180}, {190, 215, 240}, fy / far);
    const float cloud = Fractal(fx / 160, fy / 60, 3, 5);
    c = Mixed(c, Scaled({245, 245, 250}, 0.8F + 0.2F * cloud), 0.9F * SmoothStep(0.5F, 0.75F, cloud));
    const float d = std::hypot(fx - 0.78F * w, fy - 0.18F * h);
    const float glow = std::exp(-d / 70);
    // A solid disc of radius 26; outside it the glow fades from about 0.41 towards 0.
    c = Mixed(c, {255, 240, 205}, d < 26 ? 1.0F : 0.6F * glow);
  } else if (fy < near) {
    const float tex = Fractal(fx / 30, fy / 30, 4, 5);
    const float haze = std::exp(-(fy - far) / 40);
    c = Mixed(Scaled({70, 110, 80}, 0.7F + 0.6F * tex), {150, 170, 190}, 0.6F * haze);
  } else {
    const float tex = Fractal(fx / 18, fy / 12, 6, 5);
    const Color field = Mixed({90, 140, 50}, {135, 110, 60}, Fractal(fx / 200, fy / 100, 7, 3));
    const float depth = (fy - near) / (h - near);
    c = Scaled(field, (0.6F + 0.8F * tex) * (1.1F - 0.4F * depth));
  }
  // Trees standing on the near hills.
  for (int k = 0; k < 9; ++k) {
    const float tx = w * (0.05F + 0.11F * static_cast<float>(k)) + 20 * Unit(Hash(k, 1, 9));
    const float radius = 18 + 22 * Unit(Hash(k, 2, 9));
    const float ty = h * 0.64F - radius * 0.6F;
    const float d = std::hypot(fx - tx, (fy - ty) * 0.8F);
    if (d < radius * (0.8F + 0.3F * Fractal(fx / 6, fy / 6, 10 + k, 3)))
      c = Scaled({40, 75, 35}, 0.5F + 0.9F * Fractal(fx / 5, fy / 5, 20 + k, 4));
  }
  // Sensor noise.
  const std::uint32_t n = Hash(x, y, 12345);
  return {c.r + static_cast<float>(n & 7) - 3.5F, c.g + static_cast<float>(n >> 3 & 7) - 3.5F,
          c.b + static_cast<float>(n >> 6 & 7) - 3.5F};
}

// Ordered-dither threshold of a 4 x 4 Bayer matrix, -0.5..0.5.
float Bayer(int x, int y) {
  static const int matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (static_cast<float>(matrix[y & 3][x & 3]) + 0.5F) / 16 - 0.5F;
}

// Nearest of the evenly spaced levels, shifted by the threshold. 100 with 8 levels is 2.745 steps:
// a threshold of -0.46875 yields 2, one of 0 yields 3, so neighbouring pixels mix the two. The
// clamp catches values that grain pushes below 0 or above 255.
int Level(float value, int levels, float threshold) {
  const float step = 255.0F / static_cast<float>(levels - 1);
  return std::clamp(static_cast<int>(std::floor(value / step + 0.5F + threshold)), 0, levels - 1);
}

// --- the desktop of the screen recording -----------------------------------

constexpr int kScreenWidth = 640, kScreenHeight = 480;
// Comes after the 216 cube colours and 39 greys, so no drawing colour equals it: Grey(38) is 254.
constexpr std::uint8_t kTransparent = 255;

// Colour of the 6 x 6 x 6 cube at the start of the palette.
std::uint8_t Cube(int r, int g, int b) { return static_cast<std::uint8_t>(36 * r + 6 * g + b); }
// One of the 39 greys after the cube, 0 darkest.
std::uint8_t Grey(int level) { return static_cast<std::uint8_t>(216 + level); }

// A canvas of palette indices, row by row from the top. Rectangles leave out x1 and y1, and both
// Fill and Put clip to the screen, so shapes may hang over an edge.
class Screen {
public:
  Screen() : pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {}
  const Bytes& Pixels() const { return pixels_; }

  void Fill(int x0, int y0, int x1, int y1, std::uint8_t color) {
    for (int y = std::max(0, y0); y < std::min(kScreenHeight, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kScreenWidth, x1); ++x) Put(x, y, color);
  }
  void Put(int x, int y, std::uint8_t color) {
    if (x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight)
      pixels_[static_cast<std::size_t>(y) * kScreenWidth + x] = color;
  }
  // A 5 x 7 glyph whose dots follow from the character code; a space is blank.
  void Glyph(int x, int y, int code, std::uint8_t color) {
    if (code == ' ') return;
    // Only the low 35 of the 64 bits are used, bit i being column i % 5 of row i / 5.
    const std::uint64_t dots = std::uint64_t{Hash(code, 77, 5)} << 32 | Hash(code, 78, 5);
    for (int i = 0; i < 35; ++i)
      if (dots >> i & 1) Put(x + i % 5, y + i / 5, color);
  }
  void Text(int x, int y, const std::vector<int>& codes, std::uint8_t color) {
    for (int code : codes) {
      Glyph(x, y, code, color);
      x += 6;
    }
  }
  // An arrow pointer with a black outline and a white inside.
  void Pointer(int x, int y) {
    for (int row = 0; row < 17; ++row) {
      const int width = row < 12 ? row * 7 / 10 + 1 : 0;
      for (int col = 0; col < width; ++col)
        Put(x + col, y + row, col == 0 || col == width - 1 || row == 11 ? 0 : Cube(5, 5, 5));
      // Row 11 is shared: the stem's white middle overwrites the head's black base there, which
      // joins the two.
      if (row >= 11)
        for (int col = 3; col < 6; ++col)
          Put(x + col, y + row, col == 3 || col == 5 || row == 16 ? 0 : Cube(5, 5, 5));
    }
  }

private:
  Bytes pixels_;
};

// Characters of a pseudo-text: words of 2 to 8 letters between spaces.
std::vector<int> Words(int stream, int first, int count) {
  std::vector<int> codes;
  for (int i = first; i < first + count; ++i) {
    // Each character depends only on its stream and position, so asking for a longer text keeps
    // the earlier characters; typing relies on this.
    const std::uint32_t h = Hash(stream, i, 3);
    codes.push_back(h % 7 == 0 ? ' ' : 'a' + static_cast<int>(h >> 8) % 26);
  }
  return codes;
}

// Characters typed up to frame t: 0, 1 or 2 per frame.
int TypedBy(int t) {
  int n = 0;
  // Summed from the start each time, so the count never shrinks and a frame can be drawn without
  // the ones before it.
  for (int s = 1; s <= t; ++s) n += static_cast<int>(Hash(s, 0, 4) % 3);
  return n;
}

void DrawDesktop(Screen& screen, int t) {
  for (int band = 0; band * 48 < kScreenHeight; ++band)
    screen.Fill(0, band * 48, kScreenWidth, band * 48 + 48, band % 3 == 0   ? Cube(0, 2, 3)
                                                            : band % 3 == 1 ? Cube(0, 2, 4)
                                                                            : Cube(0, 3, 4));
  for (int icon = 0; icon < 4; ++icon) {
    const int x = 24 + icon * 56, y = 340;
    screen.Fill(x, y, x + 32, y + 32, Cube(static_cast<int>(Hash(icon, 1, 1) % 6), 4, 1));
    screen.Fill(x + 6, y + 6, x + 26, y + 26, Cube(5, static_cast<int>(Hash(icon, 2, 1) % 6), 2));
    screen.Text(x, y + 36, Words(40 + icon, 0, 5), Cube(5, 5, 5));
  }
  // The task bar with its clock, which moves on every 50 frames.
  screen.Fill(0, kScreenHeight - 28, kScreenWidth, kScreenHeight, Grey(28));
  screen.Fill(0, kScreenHeight - 28, kScreenWidth, kScreenHeight - 27, Grey(36));
  screen.Fill(4, kScreenHeight - 24, 60, kScreenHeight - 4, Grey(32));
  // 725 minutes is 12:05 and splits into the digits 1, 2, 0, 5; frame 50 makes it 12:06.
  const int minutes = 12 * 60 + 5 + t / 50;
  const std::vector<int> clock = {'0' + minutes / 600, '0' + minutes / 60 % 10, ':',
                                  '0' + minutes % 60 / 10, '0' + minutes % 10};
  screen.Text(kScreenWidth - 40, kScreenHeight - 18, clock, 0);
}

void DrawDocument(Screen& screen, int t) {
  const int x0 = 24, y0 = 24, x1 = 400, y1 = 320;
  screen.Fill(x0 - 1, y0 - 1, x1 + 1, y1 + 1, Grey(10));
  screen.Fill(x0, y0, x1, y0 + 18, Cube(0, 1, 5));
  screen.Text(x0 + 6, y0 + 6, Words(1, 0, 20), Cube(5, 5, 5));
  screen.Fill(x0, y0 + 18, x1, y1, Cube(5, 5, 5));
  // Scrolled by three lines at frames 40 and 80.
  const int scroll = 3 * (t / 40);
  for (int line = 0; line * 12 + 30 < y1 - y0; ++line)
    screen.Text(x0 + 6, y0 + 26 + line * 12, Words(100 + line + scroll, 0, 60), 0);
}

void DrawTerminal(Screen& screen, int t) {
  const int x0 = 280, y0 = 170, x1 = 624, y1 = 440, perLine = 52;
  screen.Fill(x0 - 1, y0 - 1, x1 + 1, y1 + 1, Grey(20));
  screen.Fill(x0, y0, x1, y0 + 18, Grey(30));
  screen.Text(x0 + 6, y0 + 6, Words(2, 0, 12), 0);
  screen.Fill(x0, y0 + 18, x1, y1, 0);
  const int typed = TypedBy(t);
  const std::vector<int> text = Words(3, 0, typed);
  const std::uint8_t green = Cube(1, 5, 1);
  int line = 0, column = 0;
  // One step more than there are characters: the last draws the cursor in the next free cell, lit
  // for 8 frames and dark for 8.
  for (int i = 0; i <= typed; ++i) {
    if (column == 0) screen.Text(x0 + 6, y0 + 26 + line * 12, {'$', ' '}, green);
    const int x = x0 + 6 + (column + 2) * 6, y = y0 + 26 + line * 12;
    if (i == typed) {
      if (t / 8 % 2 == 0) screen.Fill(x, y - 1, x + 6, y + 9, green);
    } else {
      screen.Glyph(x, y, text[static_cast<std::size_t>(i)], green);
    }
    if (++column == perLine) {
      column = 0;
      line = (line + 1) % 20;
    }
  }
}

// The pointer moves during frames 10 to 34 and 60 to 74, and rests otherwise.
void DrawPointer(Screen& screen, int t) {
  // Counts the moving frames so far: 0 up to frame 10, 10 at frame 20, 25 from 35 to 60, 35 at
  // frame 70 and 40 from 75 on.
  const int moving = std::clamp(t, 10, 35) - 10 + std::clamp(t, 60, 75) - 60;
  const float s = static_cast<float>(moving);
  screen.Pointer(static_cast<int>(120 + 9 * s + 30 * std::sin(s / 4)),
                 static_cast<int>(380 - 7 * s + 20 * std::cos(s / 3)));
}

// Painted back to front: the terminal overlaps the document, and the pointer has to lie over both.
Bytes ScreenAt(int t) {
  Screen screen;
  DrawDesktop(screen, t);
  DrawDocument(screen, t);
  DrawTerminal(screen, t);
  DrawPointer(screen, t);
  return screen.Pixels();
}

}  // namespace

std::size_t Animation::PixelBytes() const {
  std::size_t sum = 0;
  for (const Frame& f : frames) sum += f.pixels.size();
  return sum;
}

Picture PhotoPicture(int width, int height) {
  Picture picture{width, height, Bytes(static_cast<std::size_t>(width) * height * 3)};
  std::uint8_t* out = picture.rgb.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Color c = Landscape(x, y, width, height);
      *out++ = ToByte(c.r);
      *out++ = ToByte(c.g);
      *out++ = ToByte(c.b);
    }
  return picture;
}

Animation PhotoAnimation() {
  constexpr int width = 640, height = 480, frames = 100;
  // Larger than a frame to leave room for the pan: at t = 99 the window starts at (297, 198) and
  // ends at (937, 678), inside 1024 x 768.
  const Picture scene = PhotoPicture(1024, 768);
  Animation a{"photo", width, height, {}, {}};
  // This order matches the index (r * 8 + g) * 4 + b computed below, whose largest value is 63 * 4
  // + 3 = 255.
  for (int r = 0; r < 8; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b)
        a.palette.push_back({static_cast<std::uint8_t>(r * 255 / 7), static_cast<std::uint8_t>(g * 255 / 7),
                             static_cast<std::uint8_t>(b * 255 / 3)});
  for (int t = 0; t < frames; ++t) {
    Frame f{0, 0, width, height, Bytes(static_cast<std::size_t>(width) * height), 4, 0, -1};
    std::uint8_t* out = f.pixels.data();
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = scene.rgb.data() + (static_cast<std::size_t>(y + 2 * t) * scene.width + 3 * t) * 3;
      for (int x = 0; x < width; ++x, in += 3) {
        // The frame number seeds the grain, so it changes from frame to frame. Unit drops the low
        // 8 bits, which leaves h & 3 free as extra noise for blue.
        const std::uint32_t h = Hash(x, y, t + 100);
        const float grain = (Unit(h) - 0.5F) * 14;
        const float d = Bayer(x, y);
        const int r = Level(static_cast<float>(in[0]) + grain, 8, d);
        const int g = Level(static_cast<float>(in[1]) + grain, 8, d);
        const int b = Level(static_cast<float>(in[2]) + grain + static_cast<float>(h & 3) - 1.5F, 4, d);
        *out++ = static_cast<std::uint8_t>((r * 8 + g) * 4 + b);
      }
    }
    a.frames.push_back(std::move(f));
  }
  return a;
}

Animation ScreenAnimation() {
  constexpr int frames = 100;
  Animation a{"screen", kScreenWidth, kScreenHeight, {}, {}};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        a.palette.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                             static_cast<std::uint8_t>(b * 51)});
  for (int level = 0; level < 39; ++level) {
    // Runs from 6 to 248; black and white are already in the cube.
    const auto v = static_cast<std::uint8_t>((level + 1) * 255 / 40);
    a.palette.push_back({v, v, v});
  }
  a.palette.push_back({255, 0, 255});  // the transparent index, shown nowhere
  Bytes previous;
  for (int t = 0; t < frames; ++t) {
    Bytes now = ScreenAt(t);
    Frame f{0, 0, kScreenWidth, kScreenHeight, now, 10, 1, -1};
    if (t > 0) {
      f.transparent = kTransparent;
      // Unchanged pixels are left to the earlier picture, which disposal 1 keeps on the screen.
      for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i] == previous[i]) f.pixels[i] = kTransparent;
    }
    // The comparison needs the full screen, not the frame's pixels, where unchanged ones are
    // already replaced.
    previous = std::move(now);
    a.frames.push_back(std::move(f));
  }
  return a;
}

}  // namespace bench
