// Frame deletion, moving and exchange that keep what every frame shows.
//
// The image is played in its old order, frame by frame, on a logical screen
// of colours (nothing shown where no frame has drawn). Then the frames are
// walked in their new order over the screen as it now stands: a frame whose
// drawing already gives the picture it showed before is left as it is; any
// other frame is rewritten to draw only the pixels that differ from what
// stands before it, with the other pixels of its rectangle transparent.
#include "editor/core/FrameOrder.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"

namespace {

// One pixel of the logical screen: 0 where nothing is shown, else
// 0xFF000000 | red << 16 | green << 8 | blue.
using Pixel = std::uint32_t;
using Screen = std::vector<Pixel>;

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
  bool Has(Pixel color) const { return first_.count(color) != 0; }
  // The index of the colour; the nearest colour when the table lacks it.
  Byte Of(Pixel color) const {
    auto found = first_.find(color);
    if (found != first_.end()) return found->second;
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
    return best;
  }

private:
  std::unordered_map<Pixel, Byte> first_;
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
    const Integer left = std::min(frame.Left(), area.left), top = std::min(frame.Top(), area.top);
    const Integer right = std::max(frame.Left() + frame.Width(), area.right);
    const Integer bottom = std::max(frame.Top() + frame.Height(), area.bottom);
    if (left != frame.Left() || top != frame.Top() || right - left != frame.Width() ||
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
      const Integer oldHeight = frame.Height();
      const std::vector<Byte> old(frame.ReadPixels(), frame.ReadPixels() + frame.PixelBufferSize);
      frame.SetPlacement(Word(left), Word(top), Word(right - left), Word(bottom - top));
      Byte* pixels = frame.Pixels();
      std::fill(pixels, pixels + frame.PixelBufferSize, Byte(transparent));
      for (Integer y = 0; y < oldHeight; ++y)
        std::copy_n(old.data() + size_t(y) * size_t(oldWidth), oldWidth,
                    pixels + size_t(oldTop - top + y) * size_t(right - left) + size_t(oldLeft - left));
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
      // for transparency while there is room.
      TRGBTable colors{};
      Integer count = 0;
      for (Pixel p : needed) {
        if (count == 256) break;
        colors[size_t(count)] = {Byte(p >> 16), Byte(p >> 8), Byte(p)};
        ++count;
      }
      transparent = wantsTransparent && count < 256 ? count++ : -1;
      frame.LocalTable->LoadRGBTable(colors, count);
      index = std::make_unique<TColorIndex>(*frame.LocalTable, transparent);
    }
    frame.SetPlacement(Word(box.left), Word(box.top), Word(box.right - box.left), Word(box.bottom - box.top));
    // Two ways to write the pixels that already show their colour: all
    // transparent, or in their colour where that carries on the run of
    // that colour before them. The one that codes smaller stays.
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
          runs[i] = p != 0 && x > box.left && runs[i - 1] == index->Of(p) ? runs[i - 1] : Byte(transparent);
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
  static void DropRendering(TGIFSubImage& frame) {
    frame.DropBitmap();
    frame.DropMask();
  }

  Integer width_, height_;
};

// The pictures that the frames show in the image's old order, made as they
// are asked for. Playing on to a frame passes the ones before it; those that
// will still be asked for are kept until then.
class TOldPictures {
public:
  TOldPictures(const TScreenWalk& walk, const std::vector<TGIFSubImage*>& frames,
               const std::vector<Integer>& order)
      : walk_(walk), frames_(frames), wanted_(frames.size(), false), canvas_(walk.Blank()) {
    for (Integer index : order) wanted_[size_t(index)] = true;
  }

  Screen PictureOf(Integer index) {
    auto kept = kept_.find(index);
    if (kept != kept_.end()) {
      Screen picture = std::move(kept->second);
      kept_.erase(kept);
      return picture;
    }
    for (;;) {
      const Integer current = next_++;
      TGIFSubImage& frame = *frames_[size_t(current)];
      Screen shown = canvas_;
      walk_.Draw(frame, shown);
      Screen next = shown;
      walk_.Dispose(frame, canvas_, next);
      canvas_ = std::move(next);
      if (current == index) return shown;
      if (wanted_[size_t(current)]) kept_.emplace(current, std::move(shown));
    }
  }

private:
  const TScreenWalk& walk_;
  const std::vector<TGIFSubImage*>& frames_;
  std::vector<bool> wanted_;
  Screen canvas_;
  Integer next_ = 0;
  std::map<Integer, Screen> kept_;
};

// Walks the frames in their new order (`order` holds their old indices)
// and rewrites those that no longer show their old pictures there.
void KeepPictures(TGIFImage& image, const std::vector<Integer>& order) {
  TScreenWalk walk(image);
  if (!walk.HasScreen()) return;
  std::vector<TGIFSubImage*> frames;
  for (Integer i = 0; i < image.Images->Count(); ++i) frames.push_back(image.Images->FrameAt(i));
  TOldPictures old(walk, frames, order);
  Screen canvas = walk.Blank();
  Screen previousShown;
  TGIFSubImage* previous = nullptr;
  for (Integer at : order) {
    TGIFSubImage& frame = *frames[size_t(at)];
    const Screen picture = old.PictureOf(at);
    if (frame.IsEmptyFrame()) continue;
    Screen shown = canvas;
    walk.Draw(frame, shown);
    if (shown != picture) {
      const Area uncovered = walk.Uncovered(canvas, picture);
      if (previous != nullptr && !uncovered.Empty() && walk.ClearAfter(*previous, uncovered)) {
        canvas = previousShown;
        walk.Dispose(*previous, previousShown, canvas);
      }
      walk.Rewrite(frame, canvas, picture);
      shown = canvas;
      walk.Draw(frame, shown);
    }
    Screen next = shown;
    walk.Dispose(frame, canvas, next);
    previousShown = std::move(shown);
    previous = &frame;
    canvas = std::move(next);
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
void Reorder(TGIFImage& image, const std::vector<Integer>& order, Change change) {
  try {
    KeepPictures(image, order);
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

void DeleteFramesKeepingPictures(TGIFImage& image, std::vector<Integer> indices) {
  const Integer count = image.Images->Count();
  indices.erase(std::remove_if(indices.begin(), indices.end(), [&](Integer i) { return i < 0 || i >= count; }),
                indices.end());
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  if (indices.empty()) return;
  std::vector<Integer> order;
  for (Integer i = 0; i < count; ++i)
    if (!std::binary_search(indices.begin(), indices.end(), i)) order.push_back(i);
  Reorder(image, order, [&] {
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) image.Images->Delete(*it);
  });
}

void MoveFrameKeepingPictures(TGIFImage& image, Integer from, Integer to) {
  std::vector<Integer> order = OldOrder(image, from, to);
  if (order.empty()) return image.Images->Move(from, to);
  order.erase(order.begin() + from);
  order.insert(order.begin() + to, from);
  Reorder(image, order, [&] { image.Images->Move(from, to); });
}

void ExchangeFramesKeepingPictures(TGIFImage& image, Integer a, Integer b) {
  std::vector<Integer> order = OldOrder(image, a, b);
  if (order.empty()) return image.Images->Exchange(a, b);
  std::swap(order[size_t(a)], order[size_t(b)]);
  Reorder(image, order, [&] { image.Images->Exchange(a, b); });
}
