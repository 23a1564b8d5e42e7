// The palette grid's geometry and read-out.
#include "editor/core/PaletteGrid.h"

#include <algorithm>
#include <cmath>

#include "gif/GIFColorMap.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"

// Count is raised to at least 1, so rows and columns are never zero and the divisions below hold.
// For 200 colours in a 300 x 150 box: 14 rows, 15 columns, cells 20 wide and 10 high, left margin
// 0, top margin 5, and 10 spare cells after the last colour.
TPaletteGrid TPaletteGrid::Layout(Integer count, Integer width, Integer height) {
  TPaletteGrid grid;
  grid.Count = std::max<Integer>(count, 1);
  // The floating-point root is only an estimate; the two loops correct it to the exact whole root,
  // squaring in Int64 so that the product cannot overflow.
  Integer rows = static_cast<Integer>(std::sqrt(static_cast<double>(grid.Count)));
  while (Int64(rows) * rows > grid.Count) --rows;
  while (Int64(rows + 1) * (rows + 1) <= grid.Count) ++rows;
  grid.GridRows = rows;
  grid.GridCols = (grid.Count + rows - 1) / rows;
  grid.CellHeight = height / grid.GridRows;
  grid.CellWidth = width / grid.GridCols;
  grid.GridLeft = (width - grid.GridCols * grid.CellWidth) / 2;
  grid.GridTop = (height - grid.GridRows * grid.CellHeight) / 2;
  return grid;
}

// The index is not checked against Count, because painting also asks for the spare cells past the
// last colour.
TRect TPaletteGrid::Cell(Integer index) const {
  if (GridCols <= 0) return {};
  const Integer left = GridLeft + (index % GridCols) * CellWidth;
  const Integer top = GridTop + (index / GridCols) * CellHeight;
  return {left, top, left + CellWidth, top + CellHeight};
}

Integer TPaletteGrid::IndexAt(Integer x, Integer y) const {
  if (CellHeight < 1 || CellWidth < 1) return -1;
  // This must come before the division, which truncates toward zero: a point just left of or above
  // the grid would otherwise count as column or row 0.
  if (x < GridLeft || y < GridTop || x >= GridRight() || y >= GridBottom()) return -1;
  const Integer index = (x - GridLeft) / CellWidth + ((y - GridTop) / CellHeight) * GridCols;
  return index < Count ? index : -1;
}

TPaletteGrid::TCells TPaletteGrid::CellsMeeting(const TRect& clip) const {
  TCells cells;
  if (CellHeight < 1 || CellWidth < 1) return cells;
  // A clip that starts in the margin gives a negative or zero quotient, so the first row and
  // column are held at 0.
  cells.FirstRow = std::max<Integer>((clip.Top - GridTop) / CellHeight, 0);
  cells.FirstCol = std::max<Integer>((clip.Left - GridLeft) / CellWidth, 0);
  cells.Right = std::min(clip.Right, GridRight());
  cells.Bottom = std::min(clip.Bottom, GridBottom());
  return cells;
}

void PaintPaletteGrid(TCanvas& canvas, const TPaletteGrid& grid, TGIFColorMap& table, const TRect& clip,
                      TColor rest, TColor background) {
  canvas.Brush()->SetStyle(bsSolid);
  if (grid.CellHeight < 2 || grid.CellWidth < 2) {
    canvas.Brush()->SetColor(background);
    canvas.FillRect(clip);
    return;
  }
  const Integer count = table.UsedEntries();
  const TPaletteGrid::TCells cells = grid.CellsMeeting(clip);
  const HDC dc = canvas.Handle();
  const HPALETTE palette = table.BuildPalette();
  // PALETTEINDEX colours refer to the palette selected in the DC, so it has to be selected and
  // realized before any cell is filled.
  const HPALETTE previous = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  struct Restore {
    HDC dc;
    HPALETTE previous, palette;
    // Runs on every exit from the loops, exceptions included; the old palette goes back first
    // because a palette must not be deleted while selected.
    ~Restore() {
      SelectPalette(dc, previous, FALSE);
      DeleteObject(palette);
    }
  } restore{dc, previous, palette};
  for (Integer row = cells.FirstRow; grid.GridTop + row * grid.CellHeight < cells.Bottom; ++row) {
    for (Integer col = cells.FirstCol; grid.GridLeft + col * grid.CellWidth < cells.Right; ++col) {
      const Integer index = row * grid.GridCols + col;
      TRect cell = grid.Cell(index);
      if (index < count) {
        // BF_ADJUST shrinks cell to the inside of the edge, so the fill below leaves the edge
        // visible.
        if (grid.CellHeight > 6 && grid.CellWidth > 3) DrawEdge(dc, &cell, BDR_SUNKENINNER, BF_RECT | BF_ADJUST);
        canvas.Brush()->SetColor(static_cast<TColor>(PALETTEINDEX(static_cast<WORD>(index))));
      } else {
        canvas.Brush()->SetColor(rest);
      }
      canvas.FillRect(cell);
    }
  }
}

TPaletteReadout PaletteReadout(Integer index, Integer color) {
  TPaletteReadout readout{{"Index:", "Color:", "Red:", "Green:", "Blue:", "Hex:"}};
  if (index < 0) return readout;
  // Red is the low byte but comes first in the hex text: color 0x0080FF reads red 255, green 128,
  // blue 0, "Hex:FF8000".
  const Integer red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
  readout.Texts[0] += IntToStr(index);
  readout.Texts[1] += ColorToString(color);
  readout.Texts[2] += IntToStr(red);
  readout.Texts[3] += IntToStr(green);
  readout.Texts[4] += IntToStr(blue);
  readout.Texts[5] += IntToHex(red, 2) + IntToHex(green, 2) + IntToHex(blue, 2);
  return readout;
}

namespace {
// In a proportional font any digit may be the widest, so each of the 16 is repeated to fill all
// places; a caller has to measure every text and take the maximum.
std::vector<std::string> EveryDigitIn(const std::string& prefix, size_t digits) {
  std::vector<std::string> texts;
  for (char digit : std::string("0123456789ABCDEF")) texts.push_back(prefix + std::string(digits, digit));
  return texts;
}
}  // namespace

std::vector<std::string> WidestColorTexts() {
  std::vector<std::string> texts = EveryDigitIn("Color:$", 8);
  texts.push_back("Color:clFuchsia");
  return texts;
}

// Six digits match the three two-digit components that PaletteReadout joins.
std::vector<std::string> WidestHexTexts() { return EveryDigitIn("Hex:", 6); }
