#include "gif/Octree.h"

#include <algorithm>

#include "gif/DIB.h"
#include "gif/GIFDIB.h"
#include "gif/GIFErrors.h"

namespace {

// The branch of a colour below a node of the level: bit 7 - level of red,
// green and blue.
size_t ChildIndex(Byte red, Byte green, Byte blue, Integer level) {
  const Integer shift = 7 - level;
  return static_cast<size_t>((((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) |
                             ((blue >> shift) & 1));
}

// The truncated mean of a population's colour sums; black for none.
RGBQUAD MeanColour(Int64 population, Int64 red, Int64 green, Int64 blue) {
  RGBQUAD entry{};
  if (population > 0) {
    entry.rgbRed = static_cast<Byte>(red / population);
    entry.rgbGreen = static_cast<Byte>(green / population);
    entry.rgbBlue = static_cast<Byte>(blue / population);
  }
  return entry;
}

RGBQUAD LeafColour(const TOctreeNode& leaf) {
  return MeanColour(leaf.Population, leaf.TotalRed, leaf.TotalGreen, leaf.TotalBlue);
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
    const size_t child = ChildIndex(red, green, blue, level);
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

void TColorQuantizer::CollectLeaves(Integer index, std::vector<Integer>& leaves) const {
  const TOctreeNode& node = nodes_[static_cast<size_t>(index)];
  if (node.IsTerminal) {
    leaves.push_back(index);
    return;
  }
  for (Integer child : node.Branch)
    if (child >= 0) CollectLeaves(child, leaves);
}

void TColorQuantizer::FillColorTable(std::span<RGBQUAD, 256> table) const {
  std::fill(table.begin(), table.end(), RGBQUAD{});
  std::vector<Integer> leaves;
  if (root_ >= 0) CollectLeaves(root_, leaves);
  const size_t count = std::min<size_t>(leaves.size(), table.size());
  for (size_t i = 0; i < count; ++i) table[i] = LeafColour(nodes_[static_cast<size_t>(leaves[i])]);
}

Integer TColorQuantizer::FillSpareEntries(TDIBReader& reader, std::span<RGBQUAD, 256> table) const {
  std::vector<Integer> leaves;
  if (root_ >= 0) CollectLeaves(root_, leaves);
  const Integer used = static_cast<Integer>(std::min<size_t>(leaves.size(), table.size()));
  if (used >= colorLimit_) return used;

  // Each leaf's eight sub-cells one level down, counted over the picture
  // again (a leaf made by merging has only its sums left).
  struct SubCell {
    Int64 population = 0, red = 0, green = 0, blue = 0;
  };
  std::vector<SubCell> cells(leaves.size() * 8);
  std::vector<Integer> ordinal(nodes_.size(), -1);
  for (size_t i = 0; i < leaves.size(); ++i) ordinal[static_cast<size_t>(leaves[i])] = static_cast<Integer>(i);
  const Integer width = reader.TargetBitmap().GetWidth(), height = reader.TargetBitmap().GetHeight();
  for (Integer row = 0; row < height; ++row) {
    const Byte* pixel = static_cast<const Byte*>(reader.RowAddress(row));
    for (Integer x = 0; x < width; ++x, pixel += 3) {
      Integer node = root_, level = 0;
      while (node >= 0 && !nodes_[static_cast<size_t>(node)].IsTerminal)
        node = nodes_[static_cast<size_t>(node)].Branch[ChildIndex(pixel[2], pixel[1], pixel[0], level++)];
      if (node < 0 || level > 7) continue;  // a colour the scan never saw, or an exact leaf
      SubCell& cell = cells[8 * static_cast<size_t>(ordinal[static_cast<size_t>(node)]) +
                            ChildIndex(pixel[2], pixel[1], pixel[0], level)];
      ++cell.population;
      cell.red += pixel[2];
      cell.green += pixel[1];
      cell.blue += pixel[0];
    }
  }

  // The sub-cells whose pixels their leaf's colour misses most.
  struct Candidate {
    Int64 miss;
    size_t cell;
    RGBQUAD colour;
  };
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < cells.size(); ++i) {
    const SubCell& cell = cells[i];
    const RGBQUAD colour = MeanColour(cell.population, cell.red, cell.green, cell.blue);
    const RGBQUAD leaf = LeafColour(nodes_[static_cast<size_t>(leaves[i / 8])]);
    const Int64 dr = colour.rgbRed - leaf.rgbRed, dg = colour.rgbGreen - leaf.rgbGreen,
                db = colour.rgbBlue - leaf.rgbBlue;
    const Int64 miss = cell.population * (dr * dr + dg * dg + db * db);
    if (miss > 0) candidates.push_back({miss, i, colour});
  }
  const size_t taken = std::min(candidates.size(), static_cast<size_t>(colorLimit_ - used));
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.miss > b.miss; });
  candidates.resize(taken);
  // In tree order, as the leaves.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.cell < b.cell; });
  for (size_t i = 0; i < taken; ++i) table[static_cast<size_t>(used) + i] = candidates[i].colour;
  return used + static_cast<Integer>(taken);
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
  quantizer.FillSpareEntries(reader, table);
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
