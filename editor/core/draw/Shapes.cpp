// The line, rectangle, ellipse and select tools.
#include "editor/core/draw/ShapeTool.h"

namespace {

// The corners are used as start and end, so the line keeps the direction of the drag.
class TLineTool : public TShapeTool {
  void DrawShape(TCanvas& canvas, Integer x1, Integer y1, Integer x2, Integer y2) override {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  }
};

class TRectangleTool : public TShapeTool {
  void DrawShape(TCanvas& canvas, Integer x1, Integer y1, Integer x2, Integer y2) override {
    canvas.Rectangle(x1, y1, x2, y2);
  }
};

class TEllipseTool : public TShapeTool {
  void DrawShape(TCanvas& canvas, Integer x1, Integer y1, Integer x2, Integer y2) override {
    canvas.Ellipse(x1, y1, x2, y2);
  }
};

// A dotted rectangle with a hollow brush; the release makes the floating
// selection instead of a final shape.
class TSelectTool : public TRectangleTool {
  // The styles are set after the base press has begun the rubber band, and stay until
  // EndRubberBand copies the editor's pen and brush settings back. The hollow brush keeps the
  // picture inside the band visible.
  void Press(TDrawHost& host, Integer x, Integer y) override {
    TShapeTool::Press(host, x, y);
    host.FrameCanvas().Pen()->SetStyle(psDot);
    host.FrameCanvas().Brush()->SetStyle(bsClear);
  }
  // Release has already erased the dotted band, so it does not get into the selection. The frame
  // position is ignored because MakeSelection takes the unmapped pointer position; its false
  // becomes the result of Release.
  bool Finish(TDrawHost& host, Integer, Integer, Integer pointerX, Integer pointerY) override {
    return host.MakeSelection(pointerX, pointerY);
  }
};

}  // namespace

// These four stay outside the unnamed namespace because PenTools.cpp declares them itself for
// MakeDrawTool; a changed signature must be changed there too.
std::unique_ptr<TDrawTool> MakeLineTool() { return std::make_unique<TLineTool>(); }
std::unique_ptr<TDrawTool> MakeRectangleTool() { return std::make_unique<TRectangleTool>(); }
std::unique_ptr<TDrawTool> MakeEllipseTool() { return std::make_unique<TEllipseTool>(); }
std::unique_ptr<TDrawTool> MakeSelectTool() { return std::make_unique<TSelectTool>(); }
