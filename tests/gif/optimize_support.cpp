/*
 * Turns GIF images into lists of full-screen RGBA pictures with their times and tells how two such
 * lists differ. One playback composes the frames here, the other records what the library's
 * painter draws; both fill the same result, starting from the image's screen size, frame count and
 * stored delays. Comparing first joins equal neighbouring pictures, so a different split into
 * frames does not count by itself. The second half builds images from short descriptions or a
 * seed, and saves, loads and reads the data that tests compare.
 */
#include "optimize_support.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "painter_support.h"

namespace optcheck {

namespace {

// The colours a frame is shown in: its active table, or, when it has no
// colours at all, the image's palette, which is the first frame's.
TGIFColorMap& ShownColors(TGIFImage& image, TGIFSubImage& frame) {
  TGIFColorMap& table = frame.ActiveColorTable();
  // The frame count is tested because FrameAt(0) needs a first frame.
  if (table.UsedEntries() == 0 && image.Images->GetCount() > 0)
    return *image.Images->FrameAt(0)->LocalTable;
  return table;
}

// Writes `index` only when it returns true; callers preset it to -1, which equals no pixel value.
bool TransparentIndex(const TGIFSubImage& frame, int& index) {
  if (!frame.TransparencyOn || frame.ControlExtension == nullptr) return false;
  index = frame.ControlExtension->QueryTransparentIndex();
  return true;
}

std::array<std::uint8_t, 3> ColorOf(TGIFColorMap& table, int index) {
  // A pixel may name an entry beyond the used ones; it counts as black. With 4 used entries, index
  // 3 reads bytes 9 to 11 and index 4 gives {0, 0, 0}.
  if (index >= table.UsedEntries()) return {0, 0, 0};
  const Byte* entry = table.RGBEntries() + 3 * index;
  return {entry[0], entry[1], entry[2]};
}

// As a painter reads a frame: the disposal of its last graphic control
// extension, the delay of its own one.
int DisposalOf(TGIFSubImage& frame) {
  // Without a control extension the frame stays on the canvas: Player acts on 2 and 3 only.
  int disposal = 1;
  TGIFExtensionList& list = *frame.ExtensionList;
  for (Integer k = 0; k < list.GetCount(); ++k)
    if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(list.GetExtension(k)))
      disposal = control->QueryDisposal();
  return disposal;
}

long ShownDelay(TGIFSubImage& frame) {
  long delay = frame.ControlExtension ? frame.ControlExtension->QueryDelay() : 0;
  // Zero is tested before the lower limit is applied, else it would become MinimumFrameDelay
  // instead of the default.
  if (delay == 0) return DefaultFrameDelay;
  return std::max<long>(delay, MinimumFrameDelay);
}

// Composes frames on one canvas that outlives a pass, so a second Pass on the same Player starts
// from what the first one left. It holds a reference to the image, which must outlive it.
class Player {
public:
  explicit Player(TGIFImage& image)
      : image_(image), width_(image.GetWidth()), height_(image.GetHeight()),
        canvas_(size_t(width_) * height_ * 4, 0) {}

  // Plays from frame `start` up to the end or the first empty frame.
  void Pass(int start, std::vector<Picture>& out, bool first, int& restart, int& loopCount) {
    for (int i = start; i < image_.Images->GetCount(); ++i) {
      TGIFSubImage& frame = *image_.Images->FrameAt(i);
      // Frames behind an empty one are not played, and a looping extension on the empty frame
      // itself is not noticed, since the search comes after this return.
      if (frame.IsEmptyFrame()) return;
      // Only the first pass looks for the loop, and the first one found wins: `restart` gets its
      // frame and `loopCount` its count. Later passes leave both as they are.
      if (first && restart < 0) {
        TGIFExtensionList& list = *frame.ExtensionList;
        for (Integer k = 0; k < list.GetCount() && restart < 0; ++k)
          if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list.GetExtension(k))) {
            restart = i;
            loopCount = loop->LoopCount;
          }
      }
      const int disposal = DisposalOf(frame);
      Bytes before;
      // The copy must be taken before Paint, as it is what disposal 3 puts back; the other methods
      // do without the cost of copying the canvas.
      if (disposal == 3) before = canvas_;
      Paint(frame);
      // Stored before disposal, so a cleared or restored area shows up in the next picture, not in
      // this one.
      out.push_back(Picture{canvas_, ShownDelay(frame)});
      if (disposal == 2) Fill(frame, nullptr);
      if (disposal == 3) Fill(frame, &before);
    }
  }

private:
  // Calls `fn` for the frame's pixels that lie on the screen, with their place in the frame and
  // their byte offset in the canvas. Cut at the right and bottom edges: on a screen 10 wide, a
  // frame at left 8, top 2 has its pixel (1, 0) at (2 * 10 + 9) * 4 = 116, and its pixel (2, 0) is
  // skipped.
  template <class Fn>
  void ForVisible(TGIFSubImage& frame, Fn fn) {
    for (int y = 0; y < frame.Height(); ++y) {
      const int sy = frame.Top() + y;
      if (sy >= height_) break;
      for (int x = 0; x < frame.Width(); ++x) {
        const int sx = frame.Left() + x;
        if (sx >= width_) break;
        fn(x, y, (size_t(sy) * width_ + sx) * 4);
      }
    }
  }

  void Paint(TGIFSubImage& frame) {
    TGIFColorMap& table = ShownColors(image_, frame);
    int index = -1;
    const bool transparent = TransparentIndex(frame, index);
    const Byte* pixels = frame.Pixels();
    ForVisible(frame, [&](int x, int y, size_t at) {
      // Rows are as long as the frame is wide, even where the screen cuts them off.
      const int p = pixels[size_t(y) * frame.Width() + x];
      // Leaves all four bytes, so a spot that was never painted keeps alpha 0.
      if (transparent && p == index) return;
      const auto rgb = ColorOf(table, p);
      canvas_[at] = rgb[0];
      canvas_[at + 1] = rgb[1];
      canvas_[at + 2] = rgb[2];
      canvas_[at + 3] = 255;
    });
  }

  // The frame's area cleared, or as in `from`.
  void Fill(TGIFSubImage& frame, const Bytes* from) {
    ForVisible(frame, [&](int, int, size_t at) {
      // Without `from` the alpha becomes 0 too, as if nothing had been painted there. The whole
      // visible rectangle is treated, including pixels the frame left transparent.
      for (int c = 0; c < 4; ++c) canvas_[at + c] = from ? (*from)[at + c] : 0;
    });
  }

  TGIFImage& image_;
  // Declared before `canvas_`, whose size is computed from them during construction.
  int width_, height_;
  Bytes canvas_;
};

// Compares merged pictures, so one shown for 10 equals the same one shown twice for 5. Contents go
// before times at each position, and the number of pictures is compared last, once the common part
// agrees.
std::string PassDifference(const char* name, const std::vector<Picture>& before,
                           const std::vector<Picture>& after, bool timed) {
  const auto a = Merged(before), b = Merged(after);
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i].rgba != b[i].rgba) {
      // The search has no end test: it relies on the two pictures being unequal but of one size,
      // which Difference ensures by comparing the screens first. Byte 21 belongs to pixel 5.
      size_t at = 0;
      while (a[i].rgba[at] == b[i].rgba[at]) ++at;
      return std::string(name) + ": picture " + std::to_string(i) + " differs at pixel " +
             std::to_string(at / 4);
    }
    if (timed && a[i].hundredths != b[i].hundredths)
      return std::string(name) + ": picture " + std::to_string(i) + " shown " +
             std::to_string(a[i].hundredths) + " before, " + std::to_string(b[i].hundredths) +
             " after";
  }
  if (a.size() != b.size())
    return std::string(name) + ": " + std::to_string(a.size()) + " pictures before, " +
           std::to_string(b.size()) + " after";
  return "";
}

// A playback with nothing played yet: the screen, the frames, their delays.
Playback Unplayed(TGIFImage& image) {
  Playback result;
  result.width = image.GetWidth();
  result.height = image.GetHeight();
  result.frames = image.Images->GetCount();
  for (int i = 0; i < result.frames; ++i) {
    TGIFSubImage& frame = *image.Images->FrameAt(i);
    // Sums raw values of all frames, even those behind an empty frame that are never played.
    if (frame.ControlExtension) result.storedDelays += frame.ControlExtension->QueryDelay();
  }
  return result;
}

}  // namespace

Playback Play(TGIFImage& image) {
  Playback result = Unplayed(image);
  Player player(image);
  int restart = -1;
  player.Pass(0, result.firstPass, true, restart, result.loopCount);
  // Runs on the same Player to keep the canvas. `start` is taken by value, and `first` is false,
  // so passing `restart` twice does no harm.
  if (restart >= 0) player.Pass(restart, result.laterPass, false, restart, result.loopCount);
  return result;
}

Playback PlayWithPainter(TGIFImage& image) {
  Playback result = Unplayed(image);
  if (result.width == 0 || result.height == 0) return result;
  const TColor backdrop = TColor(0x563412);
  image.BackdropColor = backdrop;
  auto canvas = paintertest::MakeCanvas(result.width, result.height, backdrop);
  TFakeClock clock;
  // The clock is in place before the painter starts, because the callbacks below read the time.
  TClockScope scope(clock);
  std::vector<Cardinal> shownAt;
  int last = -1;
  // Gives one time per frame begun; the k-th belongs to the k-th picture that OnAfterFrame stores.
  image.OnBeforeFrame = [&](TPersistent*) { shownAt.push_back(timeGetTime()); };
  image.OnAfterFrame = [&](TPersistent* sender) {
    last = static_cast<TGIFPainter*>(sender)->ActiveFrame;
    Picture picture;
    for (int y = 0; y < result.height; ++y) {
      const Byte* bgr = static_cast<const Byte*>(canvas->ScanLine(y));
      // The canvas holds blue, green, red; the picture wants red, green, blue, alpha.
      for (int x = 0; x < result.width; ++x)
        picture.rgba.insert(picture.rgba.end(), {bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x], 255});
    }
    result.firstPass.push_back(std::move(picture));
  };
  TGIFPainter* painter = nullptr;
  image.LaunchPainter(painter, *canvas->Canvas(), afAnimate | afTransparent,
                      TRect{0, 0, result.width, result.height});
  // The callbacks refer to locals of this function, so they must not stay in the image after it
  // returns.
  image.OnBeforeFrame = nullptr;
  image.OnAfterFrame = nullptr;
  // A picture lasts until the next frame begins. Writing k + 1 < size keeps the bound from
  // wrapping round when there are no pictures.
  for (size_t k = 0; k + 1 < result.firstPass.size(); ++k)
    result.firstPass[k].hundredths = long(shownAt[k + 1] - shownAt[k]) / DelayUnitMs;
  // No later frame marks the end of the last picture, so its time is worked out from its delay.
  // `last` is set together with a stored picture, so back() exists here.
  if (last >= 0)
    result.firstPass.back().hundredths =
        std::min<long>(ShownDelay(*image.Images->FrameAt(last)), MaximumFrameDelay);
  return result;
}

// Joins neighbours only: A for 5, A for 5, B for 3, A for 2 become A 10, B 3, A 2.
std::vector<Picture> Merged(const std::vector<Picture>& pictures) {
  std::vector<Picture> result;
  for (const Picture& picture : pictures) {
    if (!result.empty() && result.back().rgba == picture.rgba)
      result.back().hundredths += picture.hundredths;
    else
      result.push_back(picture);
  }
  return result;
}

std::string Difference(const Playback& before, const Playback& after) {
  if (before.width != after.width || before.height != after.height) return "screen size differs";
  // One frame on either side is enough; then times, later pass, loop count and stored delays are
  // all left out.
  const bool still = before.frames == 1 || after.frames == 1;
  std::string d = PassDifference("first pass", before.firstPass, after.firstPass, !still);
  if (!d.empty() || still) return d;
  d = PassDifference("later pass", before.laterPass, after.laterPass, true);
  if (!d.empty()) return d;
  if (before.loopCount != after.loopCount)
    return "loop count " + std::to_string(before.loopCount) + " before, " +
           std::to_string(after.loopCount) + " after";
  // Playing replaces or raises short delays, so a change in the stored values may be visible only
  // in this sum.
  if (before.storedDelays != after.storedDelays)
    return "summed delays " + std::to_string(before.storedDelays) + " before, " +
           std::to_string(after.storedDelays) + " after";
  return "";
}

// Counts colours, not indices: two entries with equal colours count once. Pixels beyond the screen
// count as well.
ColorUse ColorsInUse(TGIFImage& image) {
  std::set<std::uint32_t> colors;
  bool transparency = false;
  for (int i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage& frame = *image.Images->FrameAt(i);
    // Skips just this frame, unlike Play, which stops at it.
    if (frame.IsEmptyFrame()) continue;
    TGIFColorMap& table = ShownColors(image, frame);
    int index = -1;
    const bool transparent = TransparentIndex(frame, index);
    for (int k = 0; k < frame.PixelBufferSize; ++k) {
      const int p = frame.Pixels()[k];
      if (transparent && p == index) {
        transparency = true;
        continue;
      }
      const auto rgb = ColorOf(table, p);
      // Packs a colour into one number to compare: {1, 2, 3} becomes 0x030201.
      colors.insert(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
    }
  }
  return ColorUse{int(colors.size()), transparency};
}

namespace {

TRGBTable TableOf(const std::vector<std::array<std::uint8_t, 3>>& colors) {
  TRGBTable table{};
  // Colours past the 256th are dropped, and entries without a colour stay black.
  for (size_t i = 0; i < colors.size() && i < 256; ++i) table[i] = colors[i];
  return table;
}

}  // namespace

void SetGlobalColors(TGIFImage& image, const std::vector<std::array<std::uint8_t, 3>>& colors) {
  image.GlobalColorTable().LoadRGBTable(TableOf(colors), Integer(colors.size()));
}

TGIFSubImage& AddFrame(TGIFImage& image, const FrameSpec& spec) {
  auto owned = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage& frame = *owned;
  // The image takes ownership; `frame` still refers to the same object.
  image.AppendFrame(owned.release());
  // Comes before the pixels, because the copy below is limited by the size of the frame's buffer.
  // A default FrameSpec has no area and stays an empty frame.
  frame.SetPlacement(Word(spec.left), Word(spec.top), Word(spec.width), Word(spec.height));
  if (!spec.local.empty()) frame.LocalTable->LoadRGBTable(TableOf(spec.local), Integer(spec.local.size()));
  if (frame.PixelBufferSize > 0)
    std::memcpy(frame.Pixels(), spec.pixels.data(),
                std::min<size_t>(spec.pixels.size(), size_t(frame.PixelBufferSize)));
  // With a negative disposal, the delay, the user input flag and the transparent index of the spec
  // are ignored.
  if (spec.disposal >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
    control->StoreDisposal(spec.disposal);
    control->StoreDelay(Word(spec.delay));
    control->StoreUserInput(spec.userInput);
    // Index 0 is a valid transparent index, hence the test against negative values.
    if (spec.transparent >= 0) {
      control->StoreTransparentFlag(true);
      control->StoreTransparentIndex(spec.transparent);
    }
    frame.ExtensionList->Add(std::move(control));
  }
  return frame;
}

void AddLoop(TGIFSubImage& frame, int count) {
  auto loop = std::make_unique<TGIFAppExtNSLoop>(&frame);
  loop->LoopCount = Word(count);
  frame.ExtensionList->Add(std::move(loop));
}

void AddComment(TGIFSubImage& frame, const std::string& text) {
  auto comment = std::make_unique<TGIFCommentExtension>(&frame);
  comment->CommentLines.Add(text);
  frame.ExtensionList->Add(std::move(comment));
}

// The seed fixes the whole animation: mt19937 gives the same numbers everywhere, and the remainder
// is used rather than a library distribution. Each choice draws from the same sequence, so adding,
// removing or moving a draw changes those after it.
void MakeAnimation(TGIFImage& image, std::uint32_t seed) {
  std::mt19937 rng(seed);
  // Gives 0 to n - 1; n must be above 0.
  auto below = [&rng](int n) { return int(rng() % unsigned(n)); };
  auto chance = [&](int percent) { return below(100) < percent; };
  // Sizes are 2 to 6 in 60 of 100 cases, 7 to 64 in 25, and 200 to 256 in 15.
  auto tableSize = [&] {
    const int kind = below(100);
    if (kind < 60) return 2 + below(5);
    if (kind < 85) return 7 + below(58);
    return 200 + below(57);
  };
  auto colors = [&](int n) {
    std::vector<std::array<std::uint8_t, 3>> table(static_cast<size_t>(n));
    for (auto& c : table) {
      // Few levels, so that tables share colours and repeat some.
      const int levels = n <= 8 ? 3 : 256;
      // Three levels give steps of 127, so 0, 127 and 254; 256 levels give steps of 1.
      for (auto& v : c) v = std::uint8_t(below(levels) * (255 / (levels - 1)));
    }
    return table;
  };

  const int width = 1 + below(24), height = 1 + below(24);
  image.Header->SetScreenWidth(Word(width));
  image.Header->SetScreenHeight(Word(height));
  std::vector<std::array<std::uint8_t, 3>> global;
  if (chance(75)) {
    global = colors(tableSize());
    SetGlobalColors(image, global);
  }
  const int count = chance(10) ? 1 : 2 + below(6);
  FrameSpec previous;
  bool looped = false;
  for (int k = 0; k < count; ++k) {
    FrameSpec spec;
    // Keeps rectangle and local table, so the previous pixels fit in size and their indices remain
    // valid.
    const bool sameAsBefore = k > 0 && chance(50);
    if (sameAsBefore) {
      spec.left = previous.left;
      spec.top = previous.top;
      spec.width = previous.width;
      spec.height = previous.height;
      spec.local = previous.local;
    } else {
      if (chance(40)) {
        spec.width = width;
        spec.height = height;
      } else {
        spec.left = below(width);
        spec.top = below(height);
        // The frame ends within the screen: with width 10 and left 7 it is 1 to 3 wide.
        spec.width = 1 + below(width - spec.left);
        spec.height = 1 + below(height - spec.top);
      }
      // Without a global table a local one is a must, else `n` below would be 0. A local table may
      // also be a copy of the global one.
      if (global.empty() || chance(30))
        spec.local = chance(30) && !global.empty() ? global : colors(tableSize());
    }
    const int n = int(spec.local.empty() ? global.size() : spec.local.size());
    const size_t size = size_t(spec.width) * spec.height;
    spec.pixels.resize(size);
    const int strategy = below(100);
    if (sameAsBefore && strategy < 60) {
      // The picture before, changed in places.
      spec.pixels = previous.pixels;
      for (auto& p : spec.pixels)
        if (chance(20)) p = std::uint8_t(below(n));
    } else if (strategy < 80) {
      // Runs of 1 to 6 equal pixels, the last one cut at the end of the frame.
      for (size_t i = 0; i < size;) {
        const std::uint8_t value = std::uint8_t(below(n));
        for (int run = 1 + below(6); run > 0 && i < size; --run) spec.pixels[i++] = value;
      }
    } else {
      for (auto& p : spec.pixels) p = std::uint8_t(below(n));
    }
    if (chance(85)) {
      // The argument of below() must match the length of its array, 13 here and 11 for the delays.
      // Methods 0 to 3 appear three times each, 5 once.
      const int disposals[] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 5};
      spec.disposal = disposals[below(13)];
      const int delays[] = {0, 1, 2, 3, 5, 10, 10, 25, 40000, 65000, 65535};
      spec.delay = delays[below(11)];
      spec.userInput = chance(3);
      if (chance(55)) {
        // Mostly the index of an existing pixel, so that something is transparent; otherwise any
        // index, perhaps one that no pixel uses.
        spec.transparent = chance(70) ? spec.pixels[size_t(below(int(size)))] : below(n);
        // Sometimes nothing but transparency.
        if (chance(15)) std::fill(spec.pixels.begin(), spec.pixels.end(), std::uint8_t(spec.transparent));
      }
    }
    TGIFSubImage& frame = AddFrame(image, spec);
    if (chance(15)) frame.Descriptor.Packed |= idInterlaced;
    // At most one looping extension per image, with a count of 0 to 2.
    if (!looped && ((k == 0 && chance(50)) || (k > 0 && chance(10)))) {
      AddLoop(frame, below(3));
      looped = true;
    }
    if (chance(10)) AddComment(frame, "frame " + std::to_string(k));
    previous = spec;
  }
  // Blocks before the trailer make an empty frame.
  if (chance(10)) AddComment(AddFrame(image, FrameSpec{}), "the end");
  // Frames beyond the logical screen, as files may have them.
  if (chance(10)) {
    // Shrinks the screen after the frames were placed inside it. With width 10 the new one is 1 to
    // 10, so frames may now stick out.
    image.Header->SetScreenWidth(Word(std::max(1, width - below(width))));
    image.Header->SetScreenHeight(Word(std::max(1, height - below(height))));
  }
}

Bytes Save(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.TakeBytes();
}

std::unique_ptr<TGIFImage> Load(const Bytes& data) {
  auto image = std::make_unique<TGIFImage>();
  // The stream gets its own copy of the bytes. Round brackets in place of the braces would declare
  // a function.
  TMemoryStream stream{Bytes(data)};
  image->LoadFromStream(stream);
  return image;
}

bool ReadPng(const std::filesystem::path& path, int& width, int& height, Bytes& rgba) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // Set after the header was read and before PNG_IMAGE_SIZE, which depends on it: 3 x 2 pixels
  // need 24 bytes.
  png.format = PNG_FORMAT_RGBA;
  rgba.assign(PNG_IMAGE_SIZE(png), 0);
  // On failure `rgba` has already been resized, while `width` and `height` are untouched.
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  width = int(png.width);
  height = int(png.height);
  return true;
}

}  // namespace optcheck
