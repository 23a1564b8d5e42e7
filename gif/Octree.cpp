#include "gif/Octree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gif/ColorLookup.h"
#include "gif/DIB.h"
#include "gif/Dither.h"
#include "gif/GIFDIB.h"
#include "gif/GIFErrors.h"

namespace {

// The truncated mean of a leaf's pixels.
RGBQUAD MeanColor(const TOctreeNode& node) {
  RGBQUAD entry{};
  if (node.Population > 0) {
    entry.rgbRed = static_cast<Byte>(node.TotalRed / node.Population);
    entry.rgbGreen = static_cast<Byte>(node.TotalGreen / node.Population);
    entry.rgbBlue = static_cast<Byte>(node.TotalBlue / node.Population);
  }
  return entry;
}

}  // namespace

TColorQuantizer::TColorQuantizer(Integer colorLimit, Integer depthBits)
    : colorLimit_(std::clamp<Integer>(colorLimit, 1, 256)),
      depthBits_(std::clamp<Integer>(depthBits, 1, 8)) {
  mergeable_.fill(-1);
  // Leaves, plus the inner nodes on their paths, plus the one pixel's worth
  // of new nodes before a merge.
  nodes_.reserve(static_cast<size_t>(colorLimit_ + 1) * static_cast<size_t>(depthBits_ + 1));
}

Integer TColorQuantizer::NewNode(Integer level) {
  Integer index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
    nodes_[static_cast<size_t>(index)] = TOctreeNode{};
  } else {
    index = static_cast<Integer>(nodes_.size());
    nodes_.emplace_back();
  }
  TOctreeNode& node = nodes_[static_cast<size_t>(index)];
  node.Branch.fill(-1);
  node.IsTerminal = level == depthBits_;
  if (node.IsTerminal) {
    ++leafTotal_;
  } else {
    node.NextMergeable = mergeable_[static_cast<size_t>(level)];
    mergeable_[static_cast<size_t>(level)] = index;
  }
  return index;
}

void TColorQuantizer::InsertColor(Byte red, Byte green, Byte blue) {
  if (root_ < 0) root_ = NewNode(0);
  Integer node = root_;
  for (Integer level = 0; !nodes_[static_cast<size_t>(node)].IsTerminal; ++level) {
    const Integer shift = 7 - level;
    const size_t child = static_cast<size_t>((((red >> shift) & 1) << 2) |
                                             (((green >> shift) & 1) << 1) | ((blue >> shift) & 1));
    Integer next = nodes_[static_cast<size_t>(node)].Branch[child];
    if (next < 0) {
      next = NewNode(level + 1);
      nodes_[static_cast<size_t>(node)].Branch[child] = next;
    }
    node = next;
  }
  TOctreeNode& leaf = nodes_[static_cast<size_t>(node)];
  ++leaf.Population;
  leaf.TotalRed += red;
  leaf.TotalGreen += green;
  leaf.TotalBlue += blue;
}

bool TColorQuantizer::MergeDeepest() {
  Integer level = depthBits_ - 1;
  while (level > 0 && mergeable_[static_cast<size_t>(level)] < 0) --level;
  const Integer index = mergeable_[static_cast<size_t>(level)];
  if (index < 0) return false;
  TOctreeNode& node = nodes_[static_cast<size_t>(index)];
  mergeable_[static_cast<size_t>(level)] = node.NextMergeable;
  node.NextMergeable = -1;
  // No deeper level has inner nodes left, so every child is a leaf.
  Integer children = 0;
  for (Integer& branch : node.Branch) {
    if (branch < 0) continue;
    const TOctreeNode& child = nodes_[static_cast<size_t>(branch)];
    node.Population += child.Population;
    node.TotalRed += child.TotalRed;
    node.TotalGreen += child.TotalGreen;
    node.TotalBlue += child.TotalBlue;
    free_.push_back(branch);
    branch = -1;
    ++children;
  }
  node.IsTerminal = true;
  leafTotal_ -= children - 1;
  return true;
}

void TColorQuantizer::ScanRow(const Byte* pixels, Integer width) {
  for (Integer x = 0; x < width; ++x, pixels += 3) {
    InsertColor(pixels[2], pixels[1], pixels[0]);
    while (leafTotal_ > colorLimit_ && MergeDeepest()) {
    }
  }
}

void TColorQuantizer::ScanImage(TDIBReader& reader) {
  const Integer width = reader.TargetBitmap().GetWidth(), height = reader.TargetBitmap().GetHeight();
  for (Integer row = 0; row < height; ++row)
    ScanRow(static_cast<const Byte*>(reader.RowAddress(row)), width);
}

void TColorQuantizer::CollectLeaves(Integer index, std::span<RGBQUAD, 256> table,
                                    Integer& next) const {
  const TOctreeNode& node = nodes_[static_cast<size_t>(index)];
  if (!node.IsTerminal) {
    for (Integer child : node.Branch)
      if (child >= 0) CollectLeaves(child, table, next);
    return;
  }
  if (next >= 256) return;
  table[static_cast<size_t>(next++)] = MeanColor(node);
}

namespace {

Int64 SquaredDistance(Integer red, Integer green, Integer blue, const PALETTEENTRY& entry) {
  const Int64 r = red - entry.peRed, g = green - entry.peGreen, b = blue - entry.peBlue;
  return r * r + g * g + b * b;
}

// Every step-th row and column of a picture, blue, green, red per pixel.
struct TSample {
  Integer width = 0, height = 0;
  std::vector<Byte> pixels;
};

// At most about pixels pixels of the picture, spread evenly over it.
TSample SampleOf(TDIBReader& reader, double pixels) {
  const Integer width = reader.TargetBitmap().GetWidth(), height = reader.TargetBitmap().GetHeight();
  const Integer step = std::max<Integer>(
      1, static_cast<Integer>(std::ceil(std::sqrt(double(width) * double(std::max(height, 0)) / pixels))));
  TSample sample{(width + step - 1) / step, (std::max(height, 0) + step - 1) / step, {}};
  sample.pixels.reserve(3 * static_cast<size_t>(sample.width) * static_cast<size_t>(sample.height));
  for (Integer row = 0; row < height; row += step) {
    const Byte* p = static_cast<const Byte*>(reader.RowAddress(row));
    for (Integer x = 0; x < width; x += step) sample.pixels.insert(sample.pixels.end(), p + 3 * x, p + 3 * x + 3);
  }
  return sample;
}

// Fills entries[first, last) with the sample's colours that the other
// entries serve worst, each chosen with the entries before it counted as
// serving: a colour's loss is its pixel count times its squared distance to
// the nearest entry. Stops when every colour is served exactly; answers the
// end of the entries it filled.
Integer FillSpareEntries(const TSample& sample, std::span<PALETTEENTRY> entries, Integer first, Integer last) {
  // red << 16 | green << 8 | blue of every pixel, then each colour once
  // with its count.
  std::vector<Cardinal> colors;
  colors.reserve(sample.pixels.size() / 3);
  for (size_t at = 0; at + 2 < sample.pixels.size(); at += 3)
    colors.push_back(Cardinal(sample.pixels[at + 2]) << 16 | Cardinal(sample.pixels[at + 1]) << 8 | sample.pixels[at]);
  std::sort(colors.begin(), colors.end());
  struct Candidate {
    Integer red, green, blue;
    Int64 count;
    Int64 loss;  // count x squared distance to the nearest entry so far
    Int64 LossTo(const PALETTEENTRY& entry) const { return count * SquaredDistance(red, green, blue, entry); }
  };
  std::vector<Candidate> candidates;
  for (size_t at = 0; at < colors.size();) {
    size_t end = at;
    while (end < colors.size() && colors[end] == colors[at]) ++end;
    Candidate c{Integer(colors[at] >> 16), Integer((colors[at] >> 8) & 0xFF), Integer(colors[at] & 0xFF),
                Int64(end - at), std::numeric_limits<Int64>::max()};
    for (size_t i = 0; i < entries.size() && c.loss > 0; ++i)
      if (Integer(i) < first || Integer(i) >= last) c.loss = std::min(c.loss, c.LossTo(entries[i]));
    if (c.loss > 0) candidates.push_back(c);
    at = end;
  }
  Integer i = first;
  for (; i < last && !candidates.empty(); ++i) {
    const auto worst = std::max_element(candidates.begin(), candidates.end(),
                                        [](const Candidate& a, const Candidate& b) { return a.loss < b.loss; });
    PALETTEENTRY& entry = entries[static_cast<size_t>(i)];
    entry = PALETTEENTRY{Byte(worst->red), Byte(worst->green), Byte(worst->blue), 0};
    // The new entry serves the colours nearer to it than before.
    std::erase_if(candidates, [&entry](Candidate& c) {
      c.loss = std::min(c.loss, c.LossTo(entry));
      return c.loss == 0;
    });
  }
  return i;
}

// The summed squared error of the sample mapped to the entries by the
// lookup that reduction uses, once by nearest colour and once with
// Floyd-Steinberg dithering.
Int64 MappingError(const TSample& sample, std::span<const PALETTEENTRY> entries) {
  Int64 error = 0;
  std::vector<Byte> indices(static_cast<size_t>(sample.width));
  for (TDitherKind kind : {dtNearest, dtFloydSteinberg}) {
    TFastColorLookup lookup(entries);
    const auto engine = CreateDitherEngine(kind, sample.width, lookup);
    for (Integer row = 0; row < sample.height; ++row) {
      const Byte* pixels = sample.pixels.data() + 3 * static_cast<size_t>(row) * static_cast<size_t>(sample.width);
      engine->MapRow(pixels, indices.data());
      engine->AdvanceRow();
      for (Integer x = 0; x < sample.width; ++x, pixels += 3)
        error += SquaredDistance(pixels[2], pixels[1], pixels[0], entries[indices[static_cast<size_t>(x)]]);
    }
  }
  return error;
}

// Moves the entries [first, last) one component at a time, by steps of 32
// down to 4, wherever that lowers the sample's mapping error by more than a
// thousandth; at most eight rounds over the entries for each step. The
// leaves stay; the spare entries go where the picture needs them most, which
// for dithering is often beyond the colours of the leaves, so that mixing
// them reaches the picture's own.
void RefineSpareEntries(const TSample& sample, std::span<PALETTEENTRY> entries, Integer first, Integer last) {
  Int64 error = MappingError(sample, entries);
  for (Integer step = 32; step >= 4 && error > 0; step /= 2) {
    bool moved = true;
    for (Integer round = 0; round < 8 && moved; ++round) {
      moved = false;
      for (Integer i = first; i < last; ++i)
        for (Byte PALETTEENTRY::*component : {&PALETTEENTRY::peRed, &PALETTEENTRY::peGreen, &PALETTEENTRY::peBlue})
          for (Integer delta : {-step, step}) {
            Byte& value = entries[static_cast<size_t>(i)].*component;
            const Integer was = value, target = was + delta;
            if (target < 0 || target > 255) continue;
            value = static_cast<Byte>(target);
            const Int64 trial = MappingError(sample, entries);
            if (trial < error - error / 1000) {
              error = trial;
              moved = true;
            } else {
              value = static_cast<Byte>(was);
            }
          }
    }
  }
}

}  // namespace

void TColorQuantizer::FillColorTable(std::span<RGBQUAD, 256> table) const {
  std::fill(table.begin(), table.end(), RGBQUAD{});
  Integer next = 0;
  if (root_ >= 0) CollectLeaves(root_, table, next);
}

namespace {

template <class F>
HPALETTE FixedPalette(Integer count, F entry) {
  std::vector<PALETTEENTRY> entries(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) entries[static_cast<size_t>(i)] = entry(i);
  return MakePalette(entries);
}

PALETTEENTRY Grey(Integer level, Byte flags) {
  const Byte g = static_cast<Byte>(level);
  return PALETTEENTRY{g, g, g, flags};
}

}  // namespace

HPALETTE MakePalette(std::span<const PALETTEENTRY> entries) {
  MAXLOGPALETTE palette{};
  palette.palVersion = 0x300;
  palette.palNumEntries = static_cast<WORD>(std::min<size_t>(entries.size(), 256));
  std::copy_n(entries.begin(), palette.palNumEntries, palette.palPalEntry);
  return CheckGDIHandle(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette)));
}

HPALETTE OctreePaletteOfDIB(TDIBReader& reader, Integer colors, Integer depthBits,
                            bool withSystemColors) {
  std::array<PALETTEENTRY, 256> entries{};
  Integer count = std::clamp<Integer>(colors, 1, 256), start = 0;
  if (withSystemColors) {
    std::array<PALETTEENTRY, 20> system{};
    GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 20, system.data());
    std::copy_n(system.begin(), 10, entries.begin());
    std::copy_n(system.begin() + 10, 10, entries.begin() + 246);
    colors = 236;
    start = 10;
    count = 256;
  } else {
    colors = count;
  }
  TColorQuantizer quantizer(colors, depthBits);
  quantizer.ScanImage(reader);
  std::array<RGBQUAD, 256> table;
  quantizer.FillColorTable(table);
  for (Integer i = 0; i < colors; ++i) {
    const RGBQUAD& q = table[static_cast<size_t>(i)];
    entries[static_cast<size_t>(start + i)] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  const std::span<PALETTEENTRY> palette(entries.data(), static_cast<size_t>(count));
  const Integer spare = start + quantizer.LeafTotal(), end = start + colors;
  if (spare < end) {
    // Mapping costs about pixels x entries; 8192 pixels for 16 entries show
    // well where a picture's colours lie and cost little next to reducing it.
    const TSample sample = SampleOf(reader, 131072.0 / double(count));
    RefineSpareEntries(sample, palette, spare, FillSpareEntries(sample, palette, spare, end));
  }
  return MakePalette(std::span<const PALETTEENTRY>(entries.data(), static_cast<size_t>(count)));
}

HPALETTE OctreePaletteOfBitmap(TBitmap& bitmap, Integer colors, Integer depthBits,
                               bool withSystemColors) {
  TDIBReader reader(bitmap, pf24bit);
  return OctreePaletteOfDIB(reader, colors, depthBits, withSystemColors);
}

HPALETTE MakeWebSafePalette() {
  return FixedPalette(216, [](Integer i) {
    return PALETTEENTRY{static_cast<Byte>(i / 36 * 51), static_cast<Byte>(i / 6 % 6 * 51),
                        static_cast<Byte>(i % 6 * 51), 0};
  });
}

HPALETTE MakeGray256Palette() {
  return FixedPalette(256, [](Integer i) { return Grey(i, PC_NOCOLLAPSE); });
}

HPALETTE MakeBlackWhitePalette() {
  return FixedPalette(2, [](Integer i) { return Grey(i * 255, PC_NOCOLLAPSE); });
}

HPALETTE MakeGray4Palette() {
  static constexpr Integer levels[] = {0, 128, 192, 255};
  return FixedPalette(4, [](Integer i) { return Grey(levels[i], PC_NOCOLLAPSE); });
}

HPALETTE MakeHalftonePalette() {
  const HDC dc = CheckGDIHandle(GetDC(nullptr));
  const HPALETTE palette = CreateHalftonePalette(dc);
  ReleaseDC(nullptr, dc);
  return palette;
}
