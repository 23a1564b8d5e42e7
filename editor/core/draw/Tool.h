// The frame editor's drawing tools: what each does on press, move and release
// over the frame bitmap's canvas.
#pragma once

#include <memory>

#include "platform/graphics/Graphics.h"

// What a tool sees of the editor: the frame bitmap's canvas, the press and
// last positions, and the rubber band's pen mode.
class TDrawHost {
public:
  virtual ~TDrawHost() = default;
  virtual TCanvas& FrameCanvas() = 0;
  // Saves the canvas's pen mode and sets not-xor.
  virtual void BeginRubberBand() = 0;
  // Restores the saved pen mode, then copies the pen and brush settings into
  // the canvas again.
  virtual void EndRubberBand() = 0;
  // The release of the select tool: makes the floating selection from the
  // press position to the pointer position (unmapped); false when it ended
  // the release early.
  virtual bool MakeSelection(Integer pointerX, Integer pointerY) = 0;

  Integer StartX = 0, StartY = 0;
  Integer LastX = 0, LastY = 0;
};

class TDrawTool {
public:
  virtual ~TDrawTool() = default;
  // The press at frame position (x, y), after the editor took its snapshot.
  virtual void Press(TDrawHost& host, Integer x, Integer y) = 0;
  // A move while the press is followed; the editor then keeps (x, y) as the
  // last position.
  virtual void Move(TDrawHost& host, Integer x, Integer y) = 0;
  // The release at frame position (x, y) and pointer position (pointerX,
  // pointerY); false when the release ended early.
  virtual bool Release(TDrawHost& host, Integer x, Integer y, Integer pointerX, Integer pointerY) = 0;
  // Whether the editor ends the rubber band again after the release (every
  // tool but the fill).
  virtual bool EndsRubberBand() const { return true; }
};

// The tools of the drawing tool bar, in its order (the cursor and the colour
// picker start no press and have no tool object).
enum class TToolKind { Cursor, Select, Picker, Pen, LongPen, Line, Rectangle, Ellipse, Fill };

// A new tool of the kind; none for the cursor and the picker.
std::unique_ptr<TDrawTool> MakeDrawTool(TToolKind kind);
