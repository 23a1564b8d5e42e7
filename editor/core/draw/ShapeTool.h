// The shape tools share the rubber band: the shape from the press to the last
// position is drawn again in not-xor mode, which removes it.
#pragma once

#include "editor/core/draw/Tool.h"

class TShapeTool : public TDrawTool {
public:
  void Press(TDrawHost& host, Integer x, Integer y) override;
  void Move(TDrawHost& host, Integer x, Integer y) override;
  bool Release(TDrawHost& host, Integer x, Integer y, Integer pointerX, Integer pointerY) override;

protected:
  // The shape between the two corners on the canvas.
  virtual void DrawShape(TCanvas& canvas, Integer x1, Integer y1, Integer x2, Integer y2) = 0;
  // After the last rubber shape is gone and the pen restored: the final
  // shape; false when the release ends early.
  virtual bool Finish(TDrawHost& host, Integer x, Integer y, Integer pointerX, Integer pointerY);
};
