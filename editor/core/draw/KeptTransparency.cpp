// Following which pixels of an edited frame are still transparent.
#include "editor/core/draw/KeptTransparency.h"

#include <algorithm>

#include "platform/graphics/Bitmap.h"

namespace {

// The colour of pixel i in colours of PictureColors.
TColor ColorAt(const std::vector<Byte>& rgb, size_t i) {
  // Red goes into the lowest byte, as TColor has it: bytes 0x10, 0x20, 0x30 give 0x302010.
  return static_cast<TColor>(rgb[3 * i] | rgb[3 * i + 1] << 8 | rgb[3 * i + 2] << 16);
}

// What a followed tool draws on: the shadow's canvas, with the pen and
// brush of the frame's canvas, and the press and last positions of the
// editor.
class TShadowHost : public TDrawHost {
public:
  TShadowHost(TDrawHost& host, std::unique_ptr<TBitmap> shadow) : host_(host), shadow_(std::move(shadow)) {
    // The pen mode is copied only here, before any rubber band. Later copies leave it out, because
    // the shadow restores its own saved mode.
    CopySettings(true);
  }
  TCanvas& FrameCanvas() override { return *shadow_->Canvas(); }
  void BeginRubberBand() override {
    TPen& pen = *FrameCanvas().Pen();
    saved_ = pen.Mode();
    pen.SetMode(pmNotXor);
  }
  void EndRubberBand() override {
    FrameCanvas().Pen()->SetMode(saved_);
    // The frame's tool runs each step first, so its canvas already has its normal settings back
    // when they are copied here; this also ends the select tool's dotted pen on the shadow.
    CopySettings(false);
  }
  // The frame's tool makes the real selection; a second one from the shadow would repeat it.
  bool MakeSelection(Integer, Integer) override { return true; }
  // The editor's positions, before each step of the tool.
  void Sync() {
    // Tools read these positions from the host they are given. Without the copy the shadow's
    // strokes would start elsewhere than the frame's.
    StartX = host_.StartX;
    StartY = host_.StartY;
    LastX = host_.LastX;
    LastY = host_.LastY;
  }
  TBitmap& Shadow() { return *shadow_; }

private:
  void CopySettings(bool withMode) {
    TCanvas& from = host_.FrameCanvas();
    TCanvas& to = FrameCanvas();
    to.Pen()->SetColor(from.Pen()->Color());
    to.Pen()->SetWidth(from.Pen()->Width());
    to.Pen()->SetStyle(from.Pen()->Style());
    if (withMode) to.Pen()->SetMode(from.Pen()->Mode());
    to.Brush()->SetColor(from.Brush()->Color());
    to.Brush()->SetStyle(from.Brush()->Style());
  }

  TDrawHost& host_;
  std::unique_ptr<TBitmap> shadow_;
  TPenMode saved_ = pmCopy;
};

}  // namespace

// A tool that draws on the frame and, with a tool of its own kind, on the
// shadow; its release tells the kept pixels what was drawn.
class TFollowedTool : public TDrawTool {
public:
  // Keeps references to the frame, the host and the kept pixels, so all three must outlive the
  // tool.
  TFollowedTool(std::unique_ptr<TDrawTool> tool, std::unique_ptr<TDrawTool> shadowTool, TBitmap& frame,
                TDrawHost& host, std::unique_ptr<TBitmap> shadow, TKeptTransparency& kept)
      : tool_(std::move(tool)), shadowTool_(std::move(shadowTool)), frame_(frame),
        shadow_(host, std::move(shadow)), kept_(kept) {}
  void Press(TDrawHost& host, Integer x, Integer y) override {
    tool_->Press(host, x, y);
    shadow_.Sync();
    shadowTool_->Press(shadow_, x, y);
  }
  void Move(TDrawHost& host, Integer x, Integer y) override {
    tool_->Move(host, x, y);
    shadow_.Sync();
    shadowTool_->Move(shadow_, x, y);
  }
  bool Release(TDrawHost& host, Integer x, Integer y, Integer pointerX, Integer pointerY) override {
    const bool done = tool_->Release(host, x, y, pointerX, pointerY);
    shadow_.Sync();
    shadowTool_->Release(shadow_, x, y, pointerX, pointerY);
    // Compared only after both tools have finished, when no rubber band is left on either picture
    // to pass for drawing.
    kept_.Drawn(frame_, shadow_.Shadow());
    return done;
  }
  bool EndsRubberBand() const override { return tool_->EndsRubberBand(); }

private:
  std::unique_ptr<TDrawTool> tool_, shadowTool_;
  TBitmap& frame_;
  TShadowHost shadow_;
  TKeptTransparency& kept_;
};

// The early return for a mask of another size leaves the fresh, empty kept_. Otherwise the first
// kept pixel gives shown_ for all of them: the kept pixels are expected to show one single colour,
// since Drawn drops those that differ from it.
void TKeptTransparency::Open(TBitmap& frame, const TPixelMask& transparent) {
  kept_ = TPixelMask(frame.Width(), frame.Height());
  undo_ = redo_ = floating_ = TPixelMask();
  if (transparent.Width != kept_.Width || transparent.Height != kept_.Height) return;
  kept_ = transparent;
  const std::vector<Byte> rgb = PictureColors(frame);
  for (size_t i = 0; i < kept_.Bits.size(); ++i)
    if (kept_.Bits[i]) {
      shown_ = ColorAt(rgb, i);
      break;
    }
}

std::unique_ptr<TDrawTool> TKeptTransparency::Follow(TToolKind kind, TBitmap& frame, TDrawHost& host) {
  std::unique_ptr<TDrawTool> tool = MakeDrawTool(kind);
  if (!tool || !kept_.Any()) return tool;
  // The shadow: the frame in true colour, its kept pixels in a colour that
  // is not the one they show.
  auto shadow = std::make_unique<TBitmap>();
  shadow->Assign(&frame);
  // The loop below writes three bytes per pixel, and the replacement colour need not exist in a
  // palette.
  shadow->SetPixelFormat(pf24bit);
  // Flipping all 24 bits gives a colour that differs from shown_ in every channel, whatever shown_
  // is: 0x0000FF (red) becomes 0xFFFF00, stored in the row as FF FF 00.
  const TColor other = shown_ ^ 0xFFFFFF;
  for (Integer y = 0; y < kept_.Height && y < shadow->Height(); ++y) {
    auto* row = static_cast<Byte*>(shadow->ScanLine(y));
    for (Integer x = 0; x < kept_.Width && x < shadow->Width(); ++x)
      if (kept_.At(x, y)) {
        row[3 * x] = static_cast<Byte>(other >> 16);  // blue, green, red
        row[3 * x + 1] = static_cast<Byte>(other >> 8);
        row[3 * x + 2] = static_cast<Byte>(other);
      }
  }
  shadow->Changed(shadow.get());
  // The shadow's tool is a second tool of the same kind.
  return std::make_unique<TFollowedTool>(std::move(tool), MakeDrawTool(kind), frame, host, std::move(shadow),
                                         *this);
}

// Each picture catches what the other misses. With shown_ black and the shadow's pixels white, a
// black stroke leaves the frame as it was but turns the shadow black; a white stroke leaves the
// shadow but changes the frame. A pixel stays kept only if both still hold their expected colour.
void TKeptTransparency::Drawn(TBitmap& frame, TBitmap& shadow) {
  if (!kept_.Any()) return;
  const std::vector<Byte> seen = PictureColors(frame), shadowed = PictureColors(shadow);
  const TColor other = shown_ ^ 0xFFFFFF;
  for (Integer y = 0; y < kept_.Height; ++y)
    for (Integer x = 0; x < kept_.Width; ++x) {
      if (!kept_.At(x, y)) continue;
      const bool inside = x < frame.Width() && y < frame.Height() && x < shadow.Width() && y < shadow.Height();
      const size_t onFrame = static_cast<size_t>(y) * frame.Width() + x;
      const size_t onShadow = static_cast<size_t>(y) * shadow.Width() + x;
      // The test of inside comes first, so that the colour arrays are not read beyond either
      // picture.
      if (!inside || ColorAt(seen, onFrame) != shown_ || ColorAt(shadowed, onShadow) != other)
        kept_.Set(x, y, false);
    }
}

void TKeptTransparency::Snapshot() { undo_ = kept_; }

// One step deep: the current mask moves to redo_, while undo_ stays, so that Undo, Redo, Undo
// works. A second Undo in a row would overwrite redo_ with the undone mask. Before the first
// Snapshot undo_ is the empty mask from Open.
void TKeptTransparency::Undo() {
  redo_ = kept_;
  kept_ = undo_;
}

void TKeptTransparency::Redo() { kept_ = redo_; }

// The area's right and bottom edges are exclusive, and a reversed area gives an empty mask. Left
// 2, Top 1, Right 5, Bottom 3 gives a 3 by 2 mask whose (0, 0) comes from (2, 1).
TPixelMask TKeptTransparency::Part(const TPixelMask& mask, const TRect& area) {
  TPixelMask part(std::max<Integer>(area.Right - area.Left, 0), std::max<Integer>(area.Bottom - area.Top, 0));
  for (Integer y = 0; y < part.Height; ++y)
    for (Integer x = 0; x < part.Width; ++x) part.Set(x, y, mask.At(area.Left + x, area.Top + y));
  return part;
}

// Copies without clearing: the source pixels stay kept until Paint or a stroke takes them.
void TKeptTransparency::Select(const TRect& source) { floating_ = Part(kept_, source); }

void TKeptTransparency::Paste(Integer width, Integer height) { floating_ = TPixelMask(width, height); }

// Writes clear entries as well as set ones, so an opaque part of the selection makes kept pixels
// under it opaque.
void TKeptTransparency::Stamp(Integer x, Integer y) {
  for (Integer j = 0; j < floating_.Height; ++j)
    for (Integer i = 0; i < floating_.Width; ++i) kept_.Set(x + i, y + j, floating_.At(i, j));
}

void TKeptTransparency::Paint(const TRect& area) {
  for (Integer y = area.Top; y < area.Bottom; ++y)
    for (Integer x = area.Left; x < area.Right; ++x) kept_.Set(x, y, false);
}

// The content stays anchored at the top left. Only kept_ is resized; the undo and redo masks keep
// the size they were taken at.
void TKeptTransparency::Resize(Integer width, Integer height) {
  if (width == kept_.Width && height == kept_.Height) return;
  kept_ = Part(kept_, TRect{0, 0, width, height});
}
