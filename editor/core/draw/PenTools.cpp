// The pen, the continuous pen and the flood fill, and the tool factory.
#include "editor/core/draw/Tool.h"

std::unique_ptr<TDrawTool> MakeLineTool();
std::unique_ptr<TDrawTool> MakeRectangleTool();
std::unique_ptr<TDrawTool> MakeEllipseTool();
std::unique_ptr<TDrawTool> MakeSelectTool();

namespace {

// Single pixels in the pen colour: a fast stroke leaves gaps.
class TPenTool : public TDrawTool {
public:
  void Press(TDrawHost& host, Integer x, Integer y) override {
    host.BeginRubberBand();
    TCanvas& canvas = host.FrameCanvas();
    canvas.SetPixels(x, y, canvas.Pen()->Color());
    host.EndRubberBand();
  }
  void Move(TDrawHost& host, Integer x, Integer y) override {
    TCanvas& canvas = host.FrameCanvas();
    canvas.SetPixels(x, y, canvas.Pen()->Color());
  }
  bool Release(TDrawHost&, Integer, Integer, Integer, Integer) override { return true; }
};

// Lines from each position to the next with the pen.
class TLongPenTool : public TPenTool {
public:
  void Move(TDrawHost& host, Integer x, Integer y) override { Segment(host, x, y); }
  bool Release(TDrawHost& host, Integer x, Integer y, Integer, Integer) override {
    Segment(host, x, y);
    return true;
  }

private:
  static void Segment(TDrawHost& host, Integer x, Integer y) {
    TCanvas& canvas = host.FrameCanvas();
    canvas.MoveTo(host.LastX, host.LastY);
    canvas.LineTo(x, y);
  }
};

// The area of the colour under the press, 4-connected, in the brush.
class TFillTool : public TDrawTool {
public:
  void Press(TDrawHost& host, Integer x, Integer y) override {
    TCanvas& canvas = host.FrameCanvas();
    canvas.FloodFill(x, y, canvas.Pixels(x, y), fsSurface);
  }
  void Move(TDrawHost&, Integer, Integer) override {}
  bool Release(TDrawHost&, Integer, Integer, Integer, Integer) override { return true; }
  bool EndsRubberBand() const override { return false; }
};

}  // namespace

std::unique_ptr<TDrawTool> MakeDrawTool(TToolKind kind) {
  switch (kind) {
    case TToolKind::Select: return MakeSelectTool();
    case TToolKind::Pen: return std::make_unique<TPenTool>();
    case TToolKind::LongPen: return std::make_unique<TLongPenTool>();
    case TToolKind::Line: return MakeLineTool();
    case TToolKind::Rectangle: return MakeRectangleTool();
    case TToolKind::Ellipse: return MakeEllipseTool();
    case TToolKind::Fill: return std::make_unique<TFillTool>();
    default: return nullptr;
  }
}
