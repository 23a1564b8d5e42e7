// The palette grid's geometry and read-out.
#include "editor/PaletteGrid.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"

// Makes the grid nearly square: the rows are the whole part of the root of the count, the columns
// the quotient rounded up. 20 colours give 4 rows and (20 + 3) / 4 = 5 columns.
TPaletteGrid TPaletteGrid::Layout(Integer count, Integer width, Integer height) {
  TPaletteGrid grid;
  // At least one cell, or an empty palette would lead to divisions by zero below.
  grid.Count = std::max<Integer>(count, 1);
  // A floating-point root may miss by one, so the loops settle it in whole numbers.
  Integer rows = static_cast<Integer>(std::sqrt(static_cast<double>(grid.Count)));
  while (Int64(rows) * rows > grid.Count) --rows;
  while (Int64(rows + 1) * (rows + 1) <= grid.Count) ++rows;
  grid.GridRows = rows;
  grid.GridCols = (grid.Count + rows - 1) / rows;
  grid.CellHeight = height / grid.GridRows;
  grid.CellWidth = width / grid.GridCols;
  // What whole-pixel cells leave over is split to centre the grid: 16 columns in 200 pixels are 12
  // wide, 8 pixels remain and the grid starts at 4.
  grid.GridLeft = (width - grid.GridCols * grid.CellWidth) / 2;
  grid.GridTop = (height - grid.GridRows * grid.CellHeight) / 2;
  return grid;
}

TRect TPaletteGrid::Cell(Integer index) const {
  if (GridCols <= 0) return {};
  const Integer left = GridLeft + (index % GridCols) * CellWidth;
  const Integer top = GridTop + (index / GridCols) * CellHeight;
  return {left, top, left + CellWidth, top + CellHeight};
}

// Places after the last colour give -1 as well: 7 colours make 2 rows of 4, and the eighth place
// belongs to none.
Integer TPaletteGrid::IndexAt(Integer x, Integer y) const {
  if (CellHeight < 1 || CellWidth < 1) return -1;
  if (x < GridLeft || y < GridTop || x >= GridRight() || y >= GridBottom()) return -1;
  const Integer index = (x - GridLeft) / CellWidth + ((y - GridTop) / CellHeight) * GridCols;
  return index < Count ? index : -1;
}

// The result mixes units: FirstRow and FirstCol are cell numbers, Right and Bottom are pixels.
TPaletteGrid::TCells TPaletteGrid::CellsMeeting(const TRect& clip) const {
  TCells cells;
  if (CellHeight < 1 || CellWidth < 1) return cells;
  cells.FirstRow = std::max<Integer>((clip.Top - GridTop) / CellHeight, 0);
  cells.FirstCol = std::max<Integer>((clip.Left - GridLeft) / CellWidth, 0);
  cells.Right = std::min(clip.Right, GridRight());
  cells.Bottom = std::min(clip.Bottom, GridBottom());
  return cells;
}

TPaletteReadout PaletteReadout(Integer index, Integer color) {
  TPaletteReadout readout{{"Index:", "Color:", "Red:", "Green:", "Blue:", "Hex:"}};
  if (index < 0) return readout;
  // Red is in the low byte, so 0x0000FF is pure red, while the hex text puts red first and reads
  // FF0000.
  const Integer red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
  readout.Texts[0] += IntToStr(index);
  readout.Texts[1] += ColorToString(color);
  readout.Texts[2] += IntToStr(red);
  readout.Texts[3] += IntToStr(green);
  readout.Texts[4] += IntToStr(blue);
  readout.Texts[5] += IntToHex(red, 2) + IntToHex(green, 2) + IntToHex(blue, 2);
  return readout;
}
