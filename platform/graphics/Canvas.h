// Pens, brushes, fonts and the canvas that draws with them on a DC.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/classes/Classes.h"
#include "platform/graphics/Colors.h"

using TNotifyEvent = std::function<void(TPersistent* Sender)>;

class TGraphic;

// Raises EOutOfResources with the system's text for the last error, or
// "Out of system resources" when there is none.
[[noreturn]] void GDIError();
// A handle of 0 raises GDIError; any other is answered unchanged.
template <class H>
H GDICheck(H handle) {
  if (!handle) GDIError();
  return handle;
}

// ---------------------------------------------------------------------------
// TGraphicsObject: a drawing tool that tells its owner when it changes. Its
// handle is made on demand and remade after a change.
// ---------------------------------------------------------------------------
class TGraphicsObject : public TPersistent {
public:
  TNotifyEvent OnChange;

protected:
  void Changed();
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen : public TGraphicsObject {
public:
  TPen() = default;
  ~TPen() override;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  Integer Width() const { return width_; }
  void SetWidth(Integer value);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle value);
  // The mix of pen and destination (the DC's ROP2).
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode value);
  HPEN Handle();
  void Assign(TPersistent* source) override;

private:
  void Invalidate();
  TColor color_ = clBlack;
  Integer width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  HPEN handle_ = nullptr;
  bool stale_ = false;
};

enum TBrushStyle {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

class TBrush : public TGraphicsObject {
public:
  TBrush() = default;
  ~TBrush() override;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle value);
  HBRUSH Handle();
  void Assign(TPersistent* source) override;

private:
  void Invalidate();
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  HBRUSH handle_ = nullptr;
  bool stale_ = false;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles.
class TFontStyles {
public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (TFontStyle s : styles) bits_ |= Byte(1 << s);
  }
  constexpr bool Contains(TFontStyle s) const { return bits_ & (1 << s); }
  constexpr void Include(TFontStyle s) { bits_ |= Byte(1 << s); }
  constexpr void Exclude(TFontStyle s) { bits_ &= Byte(~(1 << s)); }
  friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

private:
  Byte bits_ = 0;
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };

class TFont : public TGraphicsObject {
public:
  TFont() = default;
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& value);
  // Size in points; Height in pixels (negative: the character height
  // without internal leading). Each is kept from the other at PixelsPerInch.
  Integer Size() const;
  void SetSize(Integer value);
  Integer Height() const { return height_; }
  void SetHeight(Integer value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles value);
  Byte Charset() const { return charset_; }
  void SetCharset(Byte value);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch value);
  Integer PixelsPerInch = 96;
  HFONT Handle();
  void Assign(TPersistent* source) override;

private:
  void Invalidate();
  std::string name_ = "MS Sans Serif";
  Integer height_ = -11;  // 8 points at 96 pixels per inch
  TColor color_ = clWindowText;
  TFontStyles style_;
  Byte charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
  HFONT handle_ = nullptr;
  bool stale_ = false;
};

// ---------------------------------------------------------------------------
// TCanvas: drawing on a DC with a pen, a brush and a font. A canvas of a
// bitmap makes its DC when first drawn on (CreateHandle).
// ---------------------------------------------------------------------------
using TCopyMode = DWORD;
inline constexpr TCopyMode cmBlackness = BLACKNESS;
inline constexpr TCopyMode cmDstInvert = DSTINVERT;
inline constexpr TCopyMode cmMergeCopy = MERGECOPY;
inline constexpr TCopyMode cmMergePaint = MERGEPAINT;
inline constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
inline constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
inline constexpr TCopyMode cmPatCopy = PATCOPY;
inline constexpr TCopyMode cmPatInvert = PATINVERT;
inline constexpr TCopyMode cmPatPaint = PATPAINT;
inline constexpr TCopyMode cmSrcAnd = SRCAND;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;
inline constexpr TCopyMode cmSrcErase = SRCERASE;
inline constexpr TCopyMode cmSrcInvert = SRCINVERT;
inline constexpr TCopyMode cmSrcPaint = SRCPAINT;
inline constexpr TCopyMode cmWhiteness = WHITENESS;

enum TFillStyle { fsSurface, fsBorder };

class TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The DC, made when needed; raises EInvalidOperation "Canvas does not
  // allow drawing" when there is none.
  HDC Handle();
  // Takes a DC that the caller keeps owning (nullptr detaches it).
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return dc_ != nullptr; }

  TPen* Pen() { return pen_.get(); }
  TBrush* Brush() { return brush_.get(); }
  TFont* Font() { return font_.get(); }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode value) { copyMode_ = value; }
  TPoint PenPos();
  void SetPenPos(TPoint value) { MoveTo(value.X, value.Y); }

  TColor Pixels(Integer x, Integer y);
  void SetPixels(Integer x, Integer y, TColor color);

  void MoveTo(Integer x, Integer y);
  void LineTo(Integer x, Integer y);
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // With the brush; the pen is not used.
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void FloodFill(Integer x, Integer y, TColor color, TFillStyle style);

  // Text in the font, its top-left corner at (x, y); a solid brush fills
  // the text's cell first, a clear one leaves what is there. The pen moves
  // to the end of the text.
  void TextOut(Integer x, Integer y, const std::string& text);
  // The same, cut to a rectangle (filled with a solid brush).
  void TextRect(const TRect& r, Integer x, Integer y, const std::string& text);
  TSize TextExtent(const std::string& text);
  Integer TextWidth(const std::string& text) { return TextExtent(text).cx; }
  Integer TextHeight(const std::string& text) { return TextExtent(text).cy; }

  // Pictures: at their own size, stretched into a rectangle, and a
  // rectangle of another canvas (stretched, with CopyMode).
  void Draw(Integer x, Integer y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);

  // Serialises drawing from several threads; re-entrant.
  void Lock();
  bool TryLock();
  void Unlock();
  Integer LockCount() const { return lockCount_; }

  // Before and after every drawing operation.
  virtual void Changing();
  virtual void Changed();
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  // Makes the DC of a canvas that owns one (a bitmap's canvas).
  virtual void CreateHandle() {}
  // Deselects the tools so that the DC can be freed or handed on.
  void DeselectTools();

private:
  void RequireHandle();
  HDC RequirePen();
  HDC RequireBrush();
  HDC RequirePenAndBrush();
  HDC RequireFont();

  HDC dc_ = nullptr;
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  std::unique_ptr<TFont> font_;
  TCopyMode copyMode_ = cmSrcCopy;
  std::recursive_mutex lock_;
  Integer lockCount_ = 0;
};
