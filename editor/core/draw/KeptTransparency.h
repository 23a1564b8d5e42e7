// Which pixels of the frame being edited stay transparent when it is stored:
// those that were transparent when the editor opened and that nothing has
// been drawn on since. The editor shows them in their colour, so a stroke in
// that colour changes nothing on screen; every stroke is therefore followed
// on a shadow picture in which those pixels hold another colour, and a pixel
// that either picture shows changed has been drawn on.
#pragma once

#include <memory>

#include "editor/core/PixelMask.h"
#include "editor/core/draw/Tool.h"

class TKeptTransparency {
public:
  // Starts on the frame bitmap with its transparent pixels (a mask of
  // another size, or none, leaves no pixel transparent).
  void Open(TBitmap& frame, const TPixelMask& transparent);
  // The pixels that stay transparent, the size of the frame bitmap.
  const TPixelMask& Pixels() const { return kept_; }

  // A new tool of the kind for a press, followed: it draws on the frame
  // through host and, in step, on the shadow; its release leaves the pixels
  // it drew on opaque. Made before the press reaches the tool; a plain tool
  // while no pixel is kept.
  std::unique_ptr<TDrawTool> Follow(TToolKind kind, TBitmap& frame, TDrawHost& host);

  // Undo and redo keep the pixels with their pictures: Snapshot when the
  // undo picture is taken, Undo and Redo when a picture comes back.
  void Snapshot();
  void Undo();
  void Redo();

  // The floating selection carries the kept pixels it was copied from (a
  // pasted picture carries none); stamping it at (x, y) puts them there.
  void Select(const TRect& source);
  void Paste(Integer width, Integer height);
  void Stamp(Integer x, Integer y);
  // Pixels painted over by the editor itself (Cut and Delete) are opaque.
  void Paint(const TRect& area);
  // The frame bitmap was widened or heightened; new pixels are opaque.
  void Resize(Integer width, Integer height);

private:
  friend class TFollowedTool;
  // After a followed release: which kept pixels the frame or the shadow
  // shows changed.
  void Drawn(TBitmap& frame, TBitmap& shadow);
  static TPixelMask Part(const TPixelMask& mask, const TRect& area);

  TPixelMask kept_, undo_, redo_, floating_;
  TColor shown_ = 0;  // the colour the kept pixels show in the frame
};
