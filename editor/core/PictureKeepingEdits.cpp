// Frame deletion, moving and exchange that keep what every frame shows.
//
// The image is played in its old order, frame by frame, on a logical screen
// of colours (nothing shown where no frame has drawn). Then the frames are
// walked in their new order over the screen as it now stands: a frame whose
// drawing already gives the picture it showed before is left as it is; any
// other frame is rewritten to draw only the pixels that differ from what
// stands before it, with the other pixels of its rectangle transparent.
#include "editor/core/PictureKeepingEdits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "gif/Octree.h"
#include "platform/graphics/Bitmap.h"

namespace {

// One pixel of the logical screen: 0 where nothing is shown, else
// 0xFF000000 | red << 16 | green << 8 | blue.
using Pixel = std::uint32_t;
using Screen = std::vector<Pixel>;

// How a picture of the screen shows where nothing is shown.
constexpr Pixel kNothingShown = 0xFF000000u;

constexpr Integer kDisposeBackground = 2;
constexpr Integer kDisposePrevious = 3;

Pixel Opaque(const Byte* rgb) {
  return 0xFF000000u | Pixel(rgb[0]) << 16 | Pixel(rgb[1]) << 8 | Pixel(rgb[2]);
}

// The last graphic control extension of the frame decides its disposal, as a
// player reads it; none when the frame has no such extension.
TGIFGraphicControlExtension* LastControl(TGIFSubImage& frame) {
  TGIFGraphicControlExtension* last = nullptr;
  TGIFExtensionList& list = *frame.ExtensionList;
  for (Integer k = 0; k < list.GetCount(); ++k)
    if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(list.GetExtension(k))) last = control;
  return last;
}

Integer DisposalOf(TGIFSubImage& frame) {
  TGIFGraphicControlExtension* control = LastControl(frame);
  return control ? control->QueryDisposal() : 0;
}

// The frame's transparent index, -1 when it draws every pixel.
Integer TransparentIndexOf(const TGIFSubImage& frame) {
  if (!frame.TransparencyOn || frame.ControlExtension == nullptr) return -1;
  return frame.ControlExtension->QueryTransparentIndex();
}

// A rectangle on the logical screen, right and bottom exclusive.
struct Area {
  Integer left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

// The first index of each colour of a table (but not of its transparent
// one).
class TColorIndex {
public:
  TColorIndex(const TGIFColorMap& table, Integer transparent) {
    const Byte* entries = table.RGBEntries();
    for (Integer i = table.UsedEntries() - 1; i >= 0; --i)
      if (i != transparent) first_[Opaque(entries + 3 * i)] = Byte(i);
  }
  explicit TColorIndex(const std::vector<Pixel>& colors) {
    for (size_t i = colors.size(); i-- > 0;) first_[colors[i]] = Byte(i);
  }
  bool Has(Pixel color) const { return first_.count(color) != 0; }
  // The index of the colour; the nearest colour when the table lacks it.
  Byte Of(Pixel color) const {
    auto found = first_.find(color);
    if (found != first_.end()) return found->second;
    auto known = nearest_.find(color);
    if (known != nearest_.end()) return known->second;
    Byte best = 0;
    long bestDistance = -1;
    for (const auto& [candidate, index] : first_) {
      long distance = 0;
      for (int shift : {0, 8, 16}) {
        const long d = long((candidate >> shift) & 0xFF) - long((color >> shift) & 0xFF);
        distance += d * d;
      }
      if (bestDistance < 0 || distance < bestDistance) bestDistance = distance, best = index;
    }
    nearest_.emplace(color, best);
    return best;
  }

private:
  std::unordered_map<Pixel, Byte> first_;
  mutable std::unordered_map<Pixel, Byte> nearest_;
};

// A colour index that none of the given indices is: the lowest index of the
// table that is not in use, -1 when every one is.
Integer UnusedIndex(const bool (&used)[256], Integer count) {
  for (Integer i = 0; i < count; ++i)
    if (!used[i]) return i;
  return -1;
}

// The frame's transparency switched on with the index; a graphic control
// extension is made for a frame that has none.
void MakeTransparent(TGIFSubImage& frame, Integer index) {
  if (frame.ControlExtension == nullptr)
    frame.ExtensionList->Add(std::make_unique<TGIFGraphicControlExtension>(&frame));
  frame.ControlExtension->StoreTransparentFlag(true);
  frame.ControlExtension->StoreTransparentIndex(index);
}

// Frames walked over the image's logical screen.
class TScreenWalk {
public:
  explicit TScreenWalk(TGIFImage& image) : width_(image.GetWidth()), height_(image.GetHeight()) {}

  bool HasScreen() const { return width_ > 0 && height_ > 0; }
  Screen Blank() const { return Screen(size_t(width_) * size_t(height_), 0); }

  // The part of the frame that lies on the logical screen.
  Area Visible(const TGIFSubImage& frame) const {
    return Area{std::min(frame.Left(), width_), std::min(frame.Top(), height_),
                std::min(frame.Left() + frame.Width(), width_),
                std::min(frame.Top() + frame.Height(), height_)};
  }

  // The frame drawn over the screen: its pixels in the colours of its table
  // (black beyond the table), but not its transparent ones.
  void Draw(TGIFSubImage& frame, Screen& screen) const {
    if (frame.IsEmptyFrame()) return;
    Pixel colors[256];
    TGIFColorMap& table = frame.ActiveColorTable();
    const Byte* entries = table.RGBEntries();
    for (Integer i = 0; i < 256; ++i) colors[i] = i < table.UsedEntries() ? Opaque(entries + 3 * i) : 0xFF000000u;
    const Integer transparent = TransparentIndexOf(frame);
    const Area area = Visible(frame);
    for (Integer y = area.top; y < area.bottom; ++y) {
      const Byte* row = frame.ReadRow(y - frame.Top());
      Pixel* out = screen.data() + size_t(y) * size_t(width_);
      for (Integer x = area.left; x < area.right; ++x) {
        const Byte p = row[x - frame.Left()];
        if (p != transparent) out[x] = colors[p];
      }
    }
  }

  // What the screen holds for the next frame once the frame, drawn over
  // `before`, has been shown as `shown`: its area cleared (background), as
  // before it (previous), or left (any other disposal).
  void Dispose(TGIFSubImage& frame, const Screen& before, Screen& shown) const {
    if (frame.IsEmptyFrame()) return;
    const Integer disposal = DisposalOf(frame);
    if (disposal != kDisposeBackground && disposal != kDisposePrevious) return;
    const Area area = Visible(frame);
    for (Integer y = area.top; y < area.bottom; ++y) {
      const size_t at = size_t(y) * size_t(width_);
      for (Integer x = area.left; x < area.right; ++x)
        shown[at + x] = disposal == kDisposeBackground ? 0 : before[at + x];
    }
  }

  // The smallest area that holds every pixel for which `test` (the screen
  // before, the picture) holds.
  template <class Test>
  Area Bounds(const Screen& before, const Screen& picture, Test test) const {
    Area box{width_, height_, 0, 0};
    for (Integer y = 0; y < height_; ++y) {
      const size_t at = size_t(y) * size_t(width_);
      for (Integer x = 0; x < width_; ++x)
        if (test(before[at + x], picture[at + x])) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x + 1);
          box.top = std::min(box.top, y);
          box.bottom = y + 1;
        }
    }
    return box;
  }

  // Where the picture shows nothing but the screen before it shows a colour:
  // no frame can draw that, the frame before has to clear it.
  Area Uncovered(const Screen& before, const Screen& picture) const {
    return Bounds(before, picture, [](Pixel b, Pixel p) { return p == 0 && b != 0; });
  }

  // Makes the frame clear, once shown, the area as well as its own
  // rectangle: its rectangle grows over the area (the new border
  // transparent) and its disposal becomes "background". False when the
  // frame cannot be given a transparent colour for the border.
  bool ClearAfter(TGIFSubImage& frame, const Area& area) const {
    // A frame that reaches past the screen keeps only its part on it: its
    // other pixels are never shown, and a rectangle past the screen would
    // make the screen grow.
    const Area whole{frame.Left(), frame.Top(), frame.Left() + frame.Width(), frame.Top() + frame.Height()};
    const bool pastScreen = whole.right > width_ || whole.bottom > height_;
    Area keep = pastScreen ? Visible(frame) : whole;
    const bool keepsPixels = !keep.Empty() && !frame.IsEmptyFrame();
    if (keep.Empty()) keep = area;
    const Integer left = std::min(keep.left, area.left), top = std::min(keep.top, area.top);
    const Integer right = std::max(keep.right, area.right), bottom = std::max(keep.bottom, area.bottom);
    if (pastScreen || left != frame.Left() || top != frame.Top() || right - left != frame.Width() ||
        bottom - top != frame.Height()) {
      Integer transparent = TransparentIndexOf(frame);
      const bool wasTransparent = transparent >= 0;
      if (!wasTransparent) {
        bool used[256] = {};
        const Byte* pixels = frame.ReadPixels();
        for (Integer i = 0; i < frame.PixelBufferSize; ++i) used[pixels[i]] = true;
        transparent = UnusedIndex(used, frame.ActiveColorTable().UsedEntries());
        if (transparent < 0) {
          TGIFColorMap& table = frame.ActiveColorTable();
          if (table.UsedEntries() >= 256) return false;
          if (frame.LocalTable->UsedEntries() == 0) frame.LocalTable->CopyColors(table);
          transparent = frame.LocalTable->AppendColor(TGIFColorMap::JoinColor(0, 0, 0));
        }
      }
      const Integer oldLeft = frame.Left(), oldTop = frame.Top(), oldWidth = frame.Width();
      const std::vector<Byte> old(frame.ReadPixels(), frame.ReadPixels() + frame.PixelBufferSize);
      frame.SetPlacement(Word(left), Word(top), Word(right - left), Word(bottom - top));
      Byte* pixels = frame.Pixels();
      std::fill(pixels, pixels + frame.PixelBufferSize, Byte(transparent));
      if (keepsPixels)
        for (Integer y = keep.top; y < keep.bottom; ++y)
          std::copy_n(old.data() + size_t(y - oldTop) * size_t(oldWidth) + size_t(keep.left - oldLeft),
                      keep.right - keep.left, pixels + size_t(y - top) * size_t(right - left) + size_t(keep.left - left));
      if (!wasTransparent) MakeTransparent(frame, transparent);
      DropRendering(frame);
    }
    TGIFGraphicControlExtension* control = LastControl(frame);
    if (control == nullptr) {
      frame.ExtensionList->Add(std::make_unique<TGIFGraphicControlExtension>(&frame));
      control = LastControl(frame);
    }
    control->StoreDisposal(kDisposeBackground);
    return true;
  }

  // Rewrites the frame so that, drawn over `before`, it shows `picture`: its
  // rectangle shrinks to the pixels that differ, the pixels in it that
  // already show their colour become transparent, and its colours come from
  // its table (a local table of the colours it needs when its table lacks
  // one). Delay, disposal and other extensions stay.
  void Rewrite(TGIFSubImage& frame, const Screen& before, const Screen& picture) const {
    const auto differs = [](Pixel b, Pixel p) { return p != 0 && p != b; };
    const std::unordered_set<Pixel> ownColors = OwnColors(frame);
    Area box = Bounds(before, picture, differs);
    const Area own = Visible(frame);
    if (DisposalOf(frame) == kDisposeBackground && !own.Empty()) {
      // It still clears its old place, so that what follows finds the
      // screen as before.
      box = box.Empty() ? own
                        : Area{std::min(box.left, own.left), std::min(box.top, own.top),
                               std::max(box.right, own.right), std::max(box.bottom, own.bottom)};
    } else if (box.Empty()) {
      // Nothing to draw; one pixel of the frame's place that changes nothing.
      const Integer x = std::min(own.left, width_ - 1), y = std::min(own.top, height_ - 1);
      box = Area{x, y, x + 1, y + 1};
    }
    // The colours it must draw, and whether it needs a transparent colour.
    std::vector<Pixel> needed;
    std::unordered_map<Pixel, bool> seen;
    bool wantsTransparent = false;
    for (Integer y = box.top; y < box.bottom; ++y) {
      const size_t at = size_t(y) * size_t(width_);
      for (Integer x = box.left; x < box.right; ++x) {
        const Pixel p = picture[at + x];
        if (!differs(before[at + x], p))
          wantsTransparent = true;
        else if (seen.emplace(p, true).second)
          needed.push_back(p);
      }
    }
    // Its table's colours, the transparent one last; a transparent colour
    // that no pixel needs, its old one while that is free.
    TGIFColorMap& table = frame.ActiveColorTable();
    const Integer old = TransparentIndexOf(frame);
    const auto lacks = [&](const TColorIndex& index) {
      return std::any_of(needed.begin(), needed.end(), [&](Pixel p) { return !index.Has(p); });
    };
    auto index = std::make_unique<TColorIndex>(table, old);
    bool lacksColor = lacks(*index);
    if (lacksColor && old >= 0) {
      index = std::make_unique<TColorIndex>(table, -1);
      lacksColor = lacks(*index);
    }
    Integer transparent = -1;
    if (!lacksColor) {
      bool used[256] = {};
      for (Pixel p : needed) used[index->Of(p)] = true;
      if (old >= 0 && !used[old])
        transparent = old;
      else if (wantsTransparent)
        transparent = UnusedIndex(used, table.UsedEntries());
    }
    const bool tableChanged = lacksColor || (wantsTransparent && transparent < 0);
    if (tableChanged) {
      // A local table of exactly the colours the frame draws, and one more
      // for transparency. When they are too many for one table, the colours
      // the frame drew itself stay exact and the ones it now carries over
      // from frames before it share what room is left.
      TRGBTable colors{};
      Integer count = 0;
      const auto add = [&](Pixel p) { colors[size_t(count++)] = {Byte(p >> 16), Byte(p >> 8), Byte(p)}; };
      if (needed.size() + (wantsTransparent ? 1 : 0) <= 256) {
        for (Pixel p : needed) add(p);
      } else {
        std::vector<Pixel> carried, all;
        std::vector<Pixel> kept;
        for (Pixel p : needed)
          if (ownColors.count(p)) kept.push_back(p);
        for (Integer y = box.top; y < box.bottom; ++y) {
          const size_t at = size_t(y) * size_t(width_);
          for (Integer x = box.left; x < box.right; ++x) {
            const Pixel p = picture[at + x];
            if (!differs(before[at + x], p)) continue;
            all.push_back(p);
            if (!ownColors.count(p)) carried.push_back(p);
          }
        }
        if (kept.size() >= 256) wantsTransparent = false, kept.resize(256);
        const Integer room = 256 - (wantsTransparent ? 1 : 0);
        std::vector<Pixel> table = kept;
        const std::vector<Pixel> reduced = Reduced(carried, room - Integer(kept.size()));
        table.insert(table.end(), reduced.begin(), reduced.end());
        // Where the frame's own colours leave too little room for what it
        // carries, all its colours are reduced together.
        const double error = SquaredError(all, table);
        if (error > kMostSquaredError) {
          const std::vector<Pixel> whole = Reduced(all, room);
          if (SquaredError(all, whole) < error) table = whole;
        }
        for (Pixel p : table) add(p);
      }
      transparent = wantsTransparent && count < 256 ? count++ : -1;
      frame.LocalTable->LoadRGBTable(colors, count);
      index = std::make_unique<TColorIndex>(*frame.LocalTable, transparent);
    }
    frame.SetPlacement(Word(box.left), Word(box.top), Word(box.right - box.left), Word(box.bottom - box.top));
    // Two ways to write the pixels that already show their colour: all
    // transparent, or in their colour where that carries on the run of
    // that colour before them (only a colour the table holds: another one
    // would be drawn in its nearest). The one that codes smaller stays.
    const size_t width = size_t(box.right - box.left);
    std::vector<Byte> plain(frame.PixelBufferSize), runs(frame.PixelBufferSize);
    bool same = true;
    for (Integer y = box.top; y < box.bottom; ++y) {
      const size_t at = size_t(y) * size_t(width_), out = size_t(y - box.top) * width;
      for (Integer x = box.left; x < box.right; ++x) {
        const Pixel p = picture[at + x];
        const size_t i = out + size_t(x - box.left);
        if (transparent < 0 || differs(before[at + x], p)) {
          plain[i] = runs[i] = index->Of(p);
        } else {
          plain[i] = Byte(transparent);
          runs[i] = p != 0 && x > box.left && index->Has(p) && runs[i - 1] == index->Of(p) ? runs[i - 1]
                                                                                          : Byte(transparent);
          same = same && runs[i] == plain[i];
        }
      }
    }
    const Integer imageBits = frame.Image()->BitsPerPixel();
    const auto coded = [&](const std::vector<Byte>& pixels) {
      std::copy(pixels.begin(), pixels.end(), frame.Pixels());
      TMemoryStream stream;
      frame.CodeImageData(stream, imageBits);
      return stream.Bytes().size();
    };
    const size_t runsSize = same ? 0 : coded(runs);
    if (same || coded(plain) > runsSize) std::copy(runs.begin(), runs.end(), frame.Pixels());
    if (transparent >= 0 && transparent != old)
      MakeTransparent(frame, transparent);
    else if (transparent < 0 && old >= 0)
      frame.ControlExtension->StoreTransparentFlag(false);
    if (tableChanged) frame.ReplacePalette(nullptr);
    DropRendering(frame);
  }

private:
  // Squared error per colour component, averaged over the pixels, that
  // keeps a picture at 40 dB.
  static constexpr double kMostSquaredError = 255.0 * 255.0 / 10000.0;

  // At most `room` colours for the pixels, by the library's octree
  // reduction.
  static std::vector<Pixel> Reduced(const std::vector<Pixel>& pixels, Integer room) {
    std::vector<Pixel> colors;
    if (room <= 0 || pixels.empty()) return colors;
    // The pixels as rows of a picture, the last one filled up with the first pixel.
    const Integer width = Integer(std::min<size_t>(pixels.size(), 1024));
    const Integer height = Integer((pixels.size() + size_t(width) - 1) / size_t(width));
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(width, height);
    for (Integer y = 0; y < height; ++y) {
      Byte* row = static_cast<Byte*>(picture.ScanLine(y));
      for (Integer x = 0; x < width; ++x) {
        const size_t at = size_t(y) * size_t(width) + size_t(x);
        const Pixel p = pixels[at < pixels.size() ? at : 0];
        row[3 * x] = Byte(p), row[3 * x + 1] = Byte(p >> 8), row[3 * x + 2] = Byte(p >> 16);
      }
    }
    const Integer count = std::min<Integer>(room, 256);
    HPALETTE palette = OctreePaletteOfBitmap(picture, count, 8, false);
    std::array<PALETTEENTRY, 256> entries{};
    const UINT got = GetPaletteEntries(palette, 0, UINT(count), entries.data());
    DeleteObject(palette);
    for (UINT i = 0; i < got; ++i)
      colors.push_back(0xFF000000u | Pixel(entries[i].peRed) << 16 | Pixel(entries[i].peGreen) << 8 |
                       Pixel(entries[i].peBlue));
    return colors;
  }

  // The mean squared error per component of the pixels in the nearest of
  // the colours.
  static double SquaredError(const std::vector<Pixel>& pixels, const std::vector<Pixel>& colors) {
    if (pixels.empty() || colors.empty()) return 0;
    const TColorIndex index(colors);
    double sum = 0;
    for (Pixel p : pixels) {
      const Pixel q = colors[index.Of(p)];
      for (int shift : {0, 8, 16}) {
        const double d = double((p >> shift) & 0xFF) - double((q >> shift) & 0xFF);
        sum += d * d;
      }
    }
    return sum / (3.0 * double(pixels.size()));
  }

  // The colours of the pixels that the frame draws on the screen.
  std::unordered_set<Pixel> OwnColors(TGIFSubImage& frame) const {
    std::unordered_set<Pixel> colors;
    if (frame.IsEmptyFrame()) return colors;
    Screen drawn = Blank();
    Draw(frame, drawn);
    const Area area = Visible(frame);
    for (Integer y = area.top; y < area.bottom; ++y)
      for (Integer x = area.left; x < area.right; ++x)
        if (const Pixel p = drawn[size_t(y) * size_t(width_) + size_t(x)]; p != 0) colors.insert(p);
    return colors;
  }

  static void DropRendering(TGIFSubImage& frame) {
    frame.DropBitmap();
    frame.DropMask();
  }

  Integer width_, height_;
};

// The pictures that the frames show in the image's old order, made as they
// are asked for (each frame once, each before it is rewritten). Playing on
// to a frame passes the ones before it: one of those that will still be
// asked for is kept until then; past more of them the frame is played
// aside, and the screen it leaves is kept for when the play passes it.
class TOldPictures {
public:
  TOldPictures(const TScreenWalk& walk, const std::vector<TGIFSubImage*>& frames,
               const std::vector<Integer>& order, size_t start)
      : walk_(walk), frames_(frames), wanted_(frames.size(), false), canvas_(walk.Blank()) {
    for (size_t p = start; p < order.size(); ++p) wanted_[size_t(order[p])] = true;
  }

  // The screen once the frames before end have been shown, and what the
  // last of them showed (nothing shown when there is none).
  const Screen& PlayTo(Integer end) {
    while (next_ < end) Play();
    return canvas_;
  }
  const Screen& LastShown() const { return shown_.empty() ? canvas_ : shown_; }

  Screen PictureOf(Integer index) {
    wanted_[size_t(index)] = false;
    auto kept = kept_.find(index);
    if (kept != kept_.end()) {
      Screen picture = std::move(kept->second);
      kept_.erase(kept);
      return picture;
    }
    Integer passed = 0;
    for (Integer i = next_; i < index; ++i) passed += wanted_[size_t(i)] ? 1 : 0;
    if (passed > 1) {
      Screen canvas = canvas_, shown;
      for (Integer i = next_; i <= index; ++i) {
        shown = canvas;
        walk_.Draw(*frames_[size_t(i)], shown);
        Screen next = shown;
        walk_.Dispose(*frames_[size_t(i)], canvas, next);
        canvas = std::move(next);
      }
      after_[index] = std::move(canvas);
      return shown;
    }
    for (;;) {
      const Integer current = next_;
      Play();
      if (current == index) return shown_;
      if (wanted_[size_t(current)]) kept_.emplace(current, shown_);
    }
  }

  // The screen that frame index left in the old order, when it is known.
  const Screen* After(Integer index) const {
    if (next_ == index + 1) return &canvas_;
    auto found = after_.find(index);
    return found == after_.end() ? nullptr : &found->second;
  }

private:
  void Play() {
    const Integer current = next_++;
    auto aside = after_.find(current);
    if (aside != after_.end()) {
      // Played aside before it was rewritten.
      canvas_ = std::move(aside->second);
      after_.erase(aside);
      shown_.clear();
      return;
    }
    TGIFSubImage& frame = *frames_[size_t(current)];
    shown_ = canvas_;
    walk_.Draw(frame, shown_);
    Screen next = shown_;
    walk_.Dispose(frame, canvas_, next);
    canvas_ = std::move(next);
  }

  const TScreenWalk& walk_;
  const std::vector<TGIFSubImage*>& frames_;
  std::vector<bool> wanted_;
  Screen canvas_, shown_;
  Integer next_ = 0;
  std::map<Integer, Screen> kept_, after_;
};

// What the frames at some places of the new order are to show instead of
// their old pictures.
struct TNewPictures {
  // The places, first to last; none when first is beyond last.
  size_t First = 1, Last = 0;
  // Turns the old picture at a place into the one to show there; none:
  // the frame shows what it draws once Store has put its new pixels in
  // (after its old picture was read).
  std::function<void(size_t place, Screen& picture)> Picture;
  std::function<void()> Store;
  bool Holds(size_t place) const { return place >= First && place <= Last; }
};

// Walks the frames in their new order (`order` holds their old indices)
// and rewrites those that no longer show their pictures there: the new
// ones at their places, elsewhere the old ones. Two screens go along: the
// one shown, and the one that would be shown had every rewritten frame
// come out exact. Only a frame that does not show its picture over the
// second is rewritten, so that colours a frame could not carry over
// exactly do not make every frame after it rewritten. The walk starts at
// the first place that changed and ends where the screen is again what it
// was and the frames after follow on as before.
// The places of the frames it rewrites to keep their pictures (not those
// given new ones) go into `rewritten`, when given, as it rewrites them.
void KeepPictures(TGIFImage& image, const std::vector<Integer>& order, const TNewPictures& pictures = {},
                  std::vector<Integer>* rewritten = nullptr) {
  TScreenWalk walk(image);
  if (!walk.HasScreen()) {
    if (pictures.Store) pictures.Store();
    return;
  }
  std::vector<TGIFSubImage*> frames;
  for (Integer i = 0; i < image.Images->Count(); ++i) frames.push_back(image.Images->FrameAt(i));
  size_t start = 0;
  while (start < order.size() && order[start] == Integer(start) && !pictures.Holds(start)) ++start;
  if (start == order.size()) return;
  // From `tail` on, the frames follow each other as they did.
  size_t tail = order.size() - 1;
  while (tail > start && order[tail - 1] + 1 == order[tail]) --tail;
  TOldPictures old(walk, frames, order, start);
  Screen canvas = old.PlayTo(Integer(start));
  Screen exact = canvas;
  Screen previousShown = old.LastShown(), previousExact = previousShown;
  TGIFSubImage* previous = start > 0 ? frames[start - 1] : nullptr;
  size_t previousPlace = start - 1;
  const auto named = [&](size_t place) {
    if (rewritten != nullptr && !pictures.Holds(place) &&
        std::find(rewritten->begin(), rewritten->end(), Integer(place)) == rewritten->end())
      rewritten->push_back(Integer(place));
  };
  for (size_t place = start; place < order.size(); ++place) {
    TGIFSubImage& frame = *frames[size_t(order[place])];
    Screen picture = old.PictureOf(order[place]);
    const bool given = pictures.Holds(place) && pictures.Picture;
    const bool stored = pictures.Holds(place) && !given;
    if (given) pictures.Picture(place, picture);
    if (stored && pictures.Store) pictures.Store();
    if (frame.IsEmptyFrame() && !given) continue;
    Screen shownExact = exact;
    walk.Draw(frame, shownExact);
    if (!stored && shownExact != picture) {
      const Area uncovered = walk.Uncovered(exact, picture);
      if (previous != nullptr && !uncovered.Empty() && walk.ClearAfter(*previous, uncovered)) {
        named(previousPlace);
        canvas = previousShown;
        walk.Dispose(*previous, previousShown, canvas);
        exact = previousExact;
        walk.Dispose(*previous, previousExact, exact);
      }
      walk.Rewrite(frame, canvas, picture);
      named(place);
      shownExact = std::move(picture);
    }
    Screen shown = canvas;
    walk.Draw(frame, shown);
    Screen next = shown, nextExact = shownExact;
    walk.Dispose(frame, canvas, next);
    walk.Dispose(frame, exact, nextExact);
    if (place >= tail && (pictures.First > pictures.Last || place >= pictures.Last)) {
      const Screen* was = old.After(order[place]);
      if (was != nullptr && *was == nextExact) break;
    }
    previousShown = std::move(shown);
    previousExact = std::move(shownExact);
    previous = &frame;
    previousPlace = place;
    canvas = std::move(next);
    exact = std::move(nextExact);
  }
}

// Keeps the pictures for the new order, then makes the change of the frame
// list (also when keeping them failed part way).
// The index in frame's extensions of its looping extension; -1: none.
Integer LoopExtensionOf(TGIFSubImage& frame) {
  TGIFExtensionList& list = *frame.ExtensionList;
  for (Integer k = 0; k < list.GetCount(); ++k)
    if (dynamic_cast<TGIFAppExtNSLoop*>(list.GetExtension(k))) return k;
  return -1;
}

// The animation loops as before: a looping extension of the first frame
// goes to the frame that comes first in the new order (players read it
// before the first picture), and leaves the frame that held it.
void KeepLooping(TGIFImage& image, const std::vector<Integer>& order) {
  if (order.empty() || order.front() == 0) return;
  TGIFSubImage& first = *image.Images->FrameAt(0);
  TGIFSubImage& next = *image.Images->FrameAt(order.front());
  const Integer loop = LoopExtensionOf(first);
  if (loop < 0 || LoopExtensionOf(next) >= 0) return;
  TGIFExtensionList& list = *next.ExtensionList;
  list.Move(list.Add(first.ExtensionList->GetExtension(loop)->CopyForFrame(&next)), 0);
  first.ExtensionList->Delete(loop);
}

template <class Change>
void Reorder(TGIFImage& image, const std::vector<Integer>& order, Change change, std::vector<Integer>* rewritten) {
  try {
    KeepPictures(image, order, {}, rewritten);
  } catch (...) {
    change();
    throw;
  }
  KeepLooping(image, order);
  change();
}

// The frames in their old order, for an operation on frames a and b of the
// list; empty when they are the same frame or one lies outside the list
// (the list then decides what happens).
std::vector<Integer> OldOrder(TGIFImage& image, Integer a, Integer b) {
  const Integer count = image.Images->Count();
  if (a == b || a < 0 || b < 0 || a >= count || b >= count) return {};
  std::vector<Integer> order(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) order[size_t(i)] = i;
  return order;
}

}  // namespace

void DeleteFramesKeepingPictures(TGIFImage& image, std::vector<Integer> indices, std::vector<Integer>* rewritten) {
  const Integer count = image.Images->Count();
  indices.erase(std::remove_if(indices.begin(), indices.end(), [&](Integer i) { return i < 0 || i >= count; }),
                indices.end());
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  if (indices.empty()) return;
  std::vector<Integer> order;
  for (Integer i = 0; i < count; ++i)
    if (!std::binary_search(indices.begin(), indices.end(), i)) order.push_back(i);
  Reorder(
      image, order,
      [&] {
        for (auto it = indices.rbegin(); it != indices.rend(); ++it) image.Images->Delete(*it);
      },
      rewritten);
}

void MoveFrameKeepingPictures(TGIFImage& image, Integer from, Integer to, std::vector<Integer>* rewritten) {
  std::vector<Integer> order = OldOrder(image, from, to);
  if (order.empty()) return image.Images->Move(from, to);
  order.erase(order.begin() + from);
  order.insert(order.begin() + to, from);
  Reorder(image, order, [&] { image.Images->Move(from, to); }, rewritten);
}

void ExchangeFramesKeepingPictures(TGIFImage& image, Integer a, Integer b, std::vector<Integer>* rewritten) {
  std::vector<Integer> order = OldOrder(image, a, b);
  if (order.empty()) return image.Images->Exchange(a, b);
  std::swap(order[size_t(a)], order[size_t(b)]);
  Reorder(image, order, [&] { image.Images->Exchange(a, b); }, rewritten);
}

void StoreFrameKeepingPictures(TGIFImage& image, Integer index, const std::function<void()>& store,
                                std::vector<Integer>* rewritten) {
  const Integer count = image.Images->Count();
  if (index < 0 || index >= count) return store();
  std::vector<Integer> order(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) order[size_t(i)] = i;
  TNewPictures change;
  change.First = change.Last = size_t(index);
  change.Store = store;
  KeepPictures(image, order, change, rewritten);
}

void ShowFramePictures(TGIFImage& image, Integer first, const std::vector<TBitmap*>& pictures,
                       std::vector<Integer>* rewritten) {
  const Integer count = image.Images->Count();
  if (pictures.empty() || first < 0 || first + Integer(pictures.size()) > count)
    throw EListError("List index out of bounds (" + std::to_string(first) + ")");
  const Integer width = image.GetWidth(), height = image.GetHeight();
  std::vector<Integer> order(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) order[size_t(i)] = i;
  TNewPictures change;
  change.First = size_t(first);
  change.Last = size_t(first) + pictures.size() - 1;
  change.Picture = [&](size_t place, Screen& picture) {
    TBitmap& bitmap = *pictures[place - size_t(first)];
    bitmap.SetPixelFormat(pf24bit);
    const Integer w = std::min(width, bitmap.GetWidth()), h = std::min(height, bitmap.GetHeight());
    for (Integer y = 0; y < h; ++y) {
      const Byte* row = static_cast<const Byte*>(bitmap.ScanLine(y));
      Pixel* out = picture.data() + size_t(y) * size_t(width);
      for (Integer x = 0; x < w; ++x) {
        const Byte bgr[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        const Pixel p = Opaque(bgr);
        // Black where nothing was shown is still nothing.
        if (out[x] != 0 || p != kNothingShown) out[x] = p;
      }
    }
  };
  KeepPictures(image, order, change, rewritten);
}

std::vector<std::unique_ptr<TBitmap>> ShownPictures(TGIFImage& image, Integer first, Integer last) {
  TScreenWalk walk(image);
  const Integer width = image.GetWidth();
  std::vector<TGIFSubImage*> frames;
  for (Integer i = 0; i <= last && i < image.Images->Count(); ++i) frames.push_back(image.Images->FrameAt(i));
  TOldPictures old(walk, frames, {}, 0);
  std::vector<Screen> shown;
  Integer right = 0, bottom = 0;
  for (Integer index = std::max<Integer>(first, 0); index < Integer(frames.size()) && walk.HasScreen(); ++index) {
    shown.push_back(old.PictureOf(index));
    const Area box = walk.Bounds(shown.back(), shown.back(), [](Pixel, Pixel p) { return p != 0; });
    if (!box.Empty()) right = std::max(right, box.right), bottom = std::max(bottom, box.bottom);
  }
  std::vector<std::unique_ptr<TBitmap>> pictures;
  for (const Screen& screen : shown) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(right, bottom);
    for (Integer y = 0; y < bottom; ++y) {
      Byte* row = static_cast<Byte*>(bitmap->ScanLine(y));
      const Pixel* in = screen.data() + size_t(y) * size_t(width);
      for (Integer x = 0; x < right; ++x) {
        const Pixel p = in[x] == 0 ? kNothingShown : in[x];
        row[3 * x] = Byte(p), row[3 * x + 1] = Byte(p >> 8), row[3 * x + 2] = Byte(p >> 16);
      }
    }
    pictures.push_back(std::move(bitmap));
  }
  return pictures;
}
