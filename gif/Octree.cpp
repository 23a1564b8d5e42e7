#include "gif/Octree.h"

#include <algorithm>

#include "gif/DIB.h"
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

Int64 SquaredDistance(Cardinal color, const RGBQUAD& entry) {
  const Int64 red = Int64(color >> 16) - entry.rgbRed, green = Int64((color >> 8) & 0xFF) - entry.rgbGreen,
              blue = Int64(color & 0xFF) - entry.rgbBlue;
  return red * red + green * green + blue * blue;
}

// Fills table[first, last) with the picture's colours that the leaves serve
// worst, each chosen with the entries before it counted as served.
void FillSpareEntries(TDIBReader& reader, const TColorQuantizer& quantizer, std::span<RGBQUAD, 256> table,
                      Integer first, Integer last) {
  const Integer width = reader.TargetBitmap().GetWidth(), height = reader.TargetBitmap().GetHeight();
  // red << 16 | green << 8 | blue of every pixel, then each colour once
  // with its count.
  std::vector<Cardinal> colors;
  colors.reserve(static_cast<size_t>(width) * static_cast<size_t>(std::max(height, 0)));
  for (Integer row = 0; row < height; ++row) {
    const Byte* p = static_cast<const Byte*>(reader.RowAddress(row));
    for (Integer x = 0; x < width; ++x, p += 3) colors.push_back(Cardinal(p[2]) << 16 | Cardinal(p[1]) << 8 | p[0]);
  }
  std::sort(colors.begin(), colors.end());
  struct Candidate {
    Cardinal color;
    Int64 count;
    Int64 loss;  // count x squared distance to the nearest entry so far
  };
  std::vector<Candidate> candidates;
  for (size_t at = 0; at < colors.size();) {
    size_t end = at;
    while (end < colors.size() && colors[end] == colors[at]) ++end;
    const Cardinal color = colors[at];
    const Int64 count = Int64(end - at);
    const Int64 loss =
        count * SquaredDistance(color, quantizer.LeafColorOf(Byte(color >> 16), Byte(color >> 8), Byte(color)));
    if (loss > 0) candidates.push_back({color, count, loss});
    at = end;
  }
  for (Integer i = first; i < last && !candidates.empty(); ++i) {
    const auto worst = std::max_element(candidates.begin(), candidates.end(),
                                        [](const Candidate& a, const Candidate& b) { return a.loss < b.loss; });
    RGBQUAD& entry = table[static_cast<size_t>(i)];
    entry = RGBQUAD{Byte(worst->color & 0xFF), Byte((worst->color >> 8) & 0xFF), Byte(worst->color >> 16), 0};
    // The new entry serves the colours nearer to it than before.
    std::erase_if(candidates, [&entry](Candidate& c) {
      c.loss = std::min(c.loss, c.count * SquaredDistance(c.color, entry));
      return c.loss == 0;
    });
  }
}

}  // namespace

RGBQUAD TColorQuantizer::LeafColorOf(Byte red, Byte green, Byte blue) const {
  Integer node = root_;
  for (Integer level = 0; node >= 0 && !nodes_[static_cast<size_t>(node)].IsTerminal; ++level) {
    const Integer shift = 7 - level;
    const size_t child = static_cast<size_t>((((red >> shift) & 1) << 2) |
                                             (((green >> shift) & 1) << 1) | ((blue >> shift) & 1));
    node = nodes_[static_cast<size_t>(node)].Branch[child];
  }
  return node >= 0 ? MeanColor(nodes_[static_cast<size_t>(node)]) : RGBQUAD{};
}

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
  if (quantizer.LeafTotal() < colors) FillSpareEntries(reader, quantizer, table, quantizer.LeafTotal(), colors);
  for (Integer i = 0; i < colors; ++i) {
    const RGBQUAD& q = table[static_cast<size_t>(i)];
    entries[static_cast<size_t>(start + i)] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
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
