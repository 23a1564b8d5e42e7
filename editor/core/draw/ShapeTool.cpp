// The rubber band of the line, rectangle, ellipse and select tools.
#include "editor/core/draw/ShapeTool.h"

void TShapeTool::Press(TDrawHost& host, Integer, Integer) { host.BeginRubberBand(); }

// Not-xor drawing undoes itself when repeated, so the first call erases the old shape and the
// second shows the new one. This needs LastX and LastY to still hold the previous position.
void TShapeTool::Move(TDrawHost& host, Integer x, Integer y) {
  TCanvas& canvas = host.FrameCanvas();
  DrawShape(canvas, host.StartX, host.StartY, host.LastX, host.LastY);
  DrawShape(canvas, host.StartX, host.StartY, x, y);
}

bool TShapeTool::Release(TDrawHost& host, Integer x, Integer y, Integer pointerX, Integer pointerY) {
  // Must come before EndRubberBand: with the normal pen mode back, this would draw the old shape
  // instead of erasing it.
  DrawShape(host.FrameCanvas(), host.StartX, host.StartY, host.LastX, host.LastY);
  host.EndRubberBand();
  return Finish(host, x, y, pointerX, pointerY);
}

bool TShapeTool::Finish(TDrawHost& host, Integer x, Integer y, Integer, Integer) {
  DrawShape(host.FrameCanvas(), host.StartX, host.StartY, x, y);
  return true;
}
