// The palette grid: how a colour table is laid out as a grid of cells in a
// box, which cell lies under a point, which cells a paint must draw, and the
// read-out of a colour. The global palette window draws with it; other
// windows that show a colour table as cells lay it out the same way.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/WinTypes.h"
#include "platform/graphics/Graphics.h"

class TGIFColorMap;

struct TPaletteGrid {
  Integer Count = 0;  // colours laid out
  Integer CellHeight = 0, CellWidth = 0;
  Integer GridLeft = 0, GridTop = 0;  // the margins that centre the grid
  Integer GridRows = 0, GridCols = 0;

  // The grid of count colours (at least 1) in a box of width x height: as
  // many rows as the whole part of the square root of count, the columns to
  // hold them all, cells of the box's size divided by them, the remainder
  // shared out as margins.
  static TPaletteGrid Layout(Integer count, Integer width, Integer height);

  // The cell of colour index, right and bottom exclusive.
  TRect Cell(Integer index) const;
  // The right and bottom ends of the cells (exclusive).
  Integer GridRight() const { return GridLeft + GridCols * CellWidth; }
  Integer GridBottom() const { return GridTop + GridRows * CellHeight; }
  // The colour index under (x, y); -1 outside the grid, on a cell past the
  // last colour, or while the cells are empty.
  Integer IndexAt(Integer x, Integer y) const;

  // The cells that a paint of clip draws: rows from FirstRow while their top
  // lies above Bottom, and in each the cells from FirstCol while their left
  // lies left of Right.
  struct TCells {
    Integer FirstRow = 0, FirstCol = 0, Right = 0, Bottom = 0;
  };
  TCells CellsMeeting(const TRect& clip) const;
};

// Paints the cells of grid that meet clip: colour i of table in cell i,
// through a palette built from table, with a sunken inner edge when cells
// are more than 6 high and more than 3 wide; cells past the table's last
// colour in rest. Cells less than 2 pixels high or wide are not drawn: clip
// is filled with background.
void PaintPaletteGrid(TCanvas& canvas, const TPaletteGrid& grid, TGIFColorMap& table, const TRect& clip,
                      TColor rest, TColor background);

// The read-out of a colour (red in the low byte), one text per status panel:
// "Index:5", "Color:clBlue", "Red:0", "Green:0", "Blue:255", "Hex:0000FF".
// Without an index (-1), only the labels.
struct TPaletteReadout {
  std::string Texts[6];
};
TPaletteReadout PaletteReadout(Integer index, Integer color);
// Texts as wide as any "Color:" and any "Hex:" read-out (the frame
// editor's too), whatever the font's widths of digits and letters: each
// hexadecimal digit in every place, and the longest colour name.
std::vector<std::string> WidestColorTexts();
std::vector<std::string> WidestHexTexts();
