// Pens, brushes, fonts and canvases.
#include "platform/graphics/Canvas.h"

#include <cstring>

#include "platform/graphics/Graphic.h"

// Wraps GDI pens, brushes, fonts and a device context so that drawing code need not select or free
// tools itself. A tool's setter marks its handle stale and reports the change; the canvas answers
// by selecting a stock object, which frees the old handle for deletion. The next drawing call goes
// through one of the Require methods, which has the tool rebuild its handle and selects it again.
// Drawing methods report Changing before they touch the device context and Changed afterwards.
// Failed GDI calls surface as EOutOfResources, with the system's text where there is one.
void GDIError() {
  // Taken before anything else, since later system calls may overwrite the code.
  const DWORD code = GetLastError();
  char buffer[256];
  if (code != 0 && FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
                                  sizeof(buffer), nullptr) != 0)
    throw EOutOfResources(buffer);
  throw EOutOfResources("Out of system resources");
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

namespace {
// Replaces a tool's handle after a change. The old handle is freed first;
// the canvas has deselected it when it learned of the change.
template <class H, class Make>
H Remake(H& handle, bool& stale, Make make) {
  // An unchanged tool keeps returning the same handle. It stays the tool's property: callers must
  // not delete it, nor keep it past the tool's next change.
  if (handle && !stale) return handle;
  if (handle) DeleteObject(handle);
  handle = GDICheck(make());
  stale = false;
  return handle;
}

template <class T, class V>
void SetField(T& field, V value, bool changed, auto invalidate) {
  // Setting the same value again must do nothing; a notification would deselect the tool and force
  // a needless rebuild.
  if (!changed) return;
  field = value;
  invalidate();
}
}  // namespace

// ---------------------------------------------------------------------------
// TPen
// ---------------------------------------------------------------------------
TPen::~TPen() {
  if (handle_) DeleteObject(handle_);
}

void TPen::Invalidate() {
  // Set before the notification, so that a listener asking for the handle already gets one with
  // the new settings.
  stale_ = true;
  Changed();
}

void TPen::SetColor(TColor value) { SetField(color_, value, value != color_, [this] { Invalidate(); }); }
void TPen::SetWidth(Integer value) { SetField(width_, value, value != width_, [this] { Invalidate(); }); }
void TPen::SetStyle(TPenStyle value) { SetField(style_, value, value != style_, [this] { Invalidate(); }); }
// The mode is not part of the GDI pen. RequirePen applies it to the device context at each use, so
// the handle stays valid and only listeners are told.
void TPen::SetMode(TPenMode value) {
  if (value == mode_) return;
  mode_ = value;
  Changed();
}

HPEN TPen::Handle() {
  // Indexed by the pen style, so the entries must stay in the order of TPenStyle.
  static constexpr Integer kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT,
                                        PS_NULL, PS_INSIDEFRAME};
  return Remake(handle_, stale_, [this] {
    return CreatePen(kStyles[style_], width_, static_cast<COLORREF>(ColorToRGB(color_)));
  });
}

// Copies the settings but not the handle. Each pen makes and deletes its own, so no handle is ever
// freed twice. A source that is no pen, or none at all, is left to the base class.
void TPen::Assign(TPersistent* source) {
  if (auto* pen = dynamic_cast<TPen*>(source)) {
    color_ = pen->color_, width_ = pen->width_, style_ = pen->style_, mode_ = pen->mode_;
    Invalidate();
    return;
  }
  TGraphicsObject::Assign(source);
}

// ---------------------------------------------------------------------------
// TBrush
// ---------------------------------------------------------------------------
TBrush::~TBrush() {
  if (handle_) DeleteObject(handle_);
}

void TBrush::Invalidate() {
  stale_ = true;
  Changed();
}

void TBrush::SetColor(TColor value) { SetField(color_, value, value != color_, [this] { Invalidate(); }); }
void TBrush::SetStyle(TBrushStyle value) { SetField(style_, value, value != style_, [this] { Invalidate(); }); }

HBRUSH TBrush::Handle() {
  return Remake(handle_, stale_, [this] {
    LOGBRUSH b{BS_SOLID, static_cast<COLORREF>(ColorToRGB(color_)), 0};
    if (style_ == bsClear) {
      b.lbStyle = BS_NULL;
    } else if (style_ != bsSolid) {
      b.lbStyle = BS_HATCHED;
      // The distance from bsHorizontal is used directly as the hatch code, 0 being HS_HORIZONTAL,
      // so the hatched styles must keep the order of the HS_ constants.
      b.lbHatch = static_cast<std::uintptr_t>(style_ - bsHorizontal);  // HS_HORIZONTAL ...
    }
    return CreateBrushIndirect(&b);
  });
}

void TBrush::Assign(TPersistent* source) {
  if (auto* brush = dynamic_cast<TBrush*>(source)) {
    color_ = brush->color_, style_ = brush->style_;
    Invalidate();
    return;
  }
  TGraphicsObject::Assign(source);
}

// ---------------------------------------------------------------------------
// TFont
// ---------------------------------------------------------------------------
TFont::~TFont() {
  if (handle_) DeleteObject(handle_);
}

void TFont::Invalidate() {
  stale_ = true;
  Changed();
}

void TFont::SetName(const std::string& value) { SetField(name_, value, value != name_, [this] { Invalidate(); }); }
// Size is in points, the stored height in pixels and negative, which GDI takes as character height
// without the internal leading. At 96 pixels per inch, size 10 is stored as -13 (13.33 rounded),
// and -13 reads back as 9.75, rounded to 10.
Integer TFont::Size() const { return -MulDiv(height_, 72, PixelsPerInch); }
void TFont::SetSize(Integer value) { SetHeight(-MulDiv(value, PixelsPerInch, 72)); }
void TFont::SetHeight(Integer value) { SetField(height_, value, value != height_, [this] { Invalidate(); }); }
// The colour is no part of the GDI font; RequireFont sets it on the device context, so the handle
// need not be remade.
void TFont::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}
void TFont::SetStyle(TFontStyles value) { SetField(style_, value, !(value == style_), [this] { Invalidate(); }); }
void TFont::SetCharset(Byte value) { SetField(charset_, value, value != charset_, [this] { Invalidate(); }); }
void TFont::SetPitch(TFontPitch value) { SetField(pitch_, value, value != pitch_, [this] { Invalidate(); }); }

HFONT TFont::Handle() {
  return Remake(handle_, stale_, [this] {
    LOGFONTA f{};
    f.lfHeight = height_;
    f.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    f.lfItalic = style_.Contains(fsItalic);
    f.lfUnderline = style_.Contains(fsUnderline);
    f.lfStrikeOut = style_.Contains(fsStrikeOut);
    f.lfCharSet = charset_;
    // Passed on unconverted, so the values of TFontPitch must equal GDI's pitch codes.
    f.lfPitchAndFamily = static_cast<BYTE>(pitch_);
    // Longer names are cut to 31 characters; the cleared structure supplies the terminating zero.
    std::strncpy(f.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectA(&f);
  });
}

void TFont::Assign(TPersistent* source) {
  if (auto* font = dynamic_cast<TFont*>(source)) {
    name_ = font->name_, height_ = font->height_, color_ = font->color_, style_ = font->style_;
    // PixelsPerInch has to travel with the height, or the copy would report another Size. All
    // fields are set before the single notification.
    charset_ = font->charset_, pitch_ = font->pitch_, PixelsPerInch = font->PixelsPerInch;
    Invalidate();
    return;
  }
  TGraphicsObject::Assign(source);
}

// ---------------------------------------------------------------------------
// TCanvas
// ---------------------------------------------------------------------------
TCanvas::TCanvas()
    : pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()),
      font_(std::make_unique<TFont>()) {
  // A tool that changes is deselected at once, so that its old handle can
  // be freed; the next drawing selects the new one.
  pen_->OnChange = [this](TPersistent*) {
    // GDI does not delete an object that is still selected, so this must run before the pen
    // remakes its handle. Code that puts its own handler in OnChange takes this step away.
    if (dc_) SelectObject(dc_, GetStockObject(BLACK_PEN));
  };
  brush_->OnChange = [this](TPersistent*) {
    if (dc_) SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  };
  font_->OnChange = [this](TPersistent*) {
    if (dc_) SelectObject(dc_, GetStockObject(SYSTEM_FONT));
  };
}

// Runs before the members are destroyed, so the tools are out of the device context when their
// destructors delete the handles.
TCanvas::~TCanvas() { DeselectTools(); }

void TCanvas::DeselectTools() {
  if (!dc_) return;
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  SelectObject(dc_, GetStockObject(SYSTEM_FONT));
}

void TCanvas::SetHandle(HDC dc) {
  if (dc == dc_) return;
  // The old device context must let go of the tools while dc_ still refers to it. It is not
  // released here; that remains its owner's task.
  DeselectTools();
  dc_ = dc;
}

void TCanvas::RequireHandle() {
  // CreateHandle may leave dc_ empty; the second test turns that into an exception instead of
  // drawing on no device context.
  if (!dc_) CreateHandle();
  if (!dc_) throw EInvalidOperation("Canvas does not allow drawing");
}

HDC TCanvas::Handle() {
  RequireHandle();
  return dc_;
}

namespace {
// The ROP2 codes of the pen modes, in their order.
constexpr Integer kPenModes[] = {R2_BLACK, R2_WHITE, R2_NOP, R2_NOT, R2_COPYPEN, R2_NOTCOPYPEN,
                                 R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN,
                                 R2_MERGEPEN, R2_NOTMERGEPEN, R2_MASKPEN, R2_NOTMASKPEN,
                                 R2_XORPEN, R2_NOTXORPEN};
}  // namespace

HDC TCanvas::RequirePen() {
  RequireHandle();
  // Selected anew for each drawing, because any change of the pen has put the stock pen in its
  // place.
  SelectObject(dc_, pen_->Handle());
  SetROP2(dc_, kPenModes[pen_->Mode()]);
  return dc_;
}

HDC TCanvas::RequireBrush() {
  RequireHandle();
  SelectObject(dc_, brush_->Handle());
  // Hatches are drawn over what is there; a solid brush's background is its
  // own colour.
  if (brush_->Style() == bsSolid) {
    SetBkColor(dc_, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
    SetBkMode(dc_, OPAQUE);
  } else {
    // The inverse of the brush colour, with the top byte cleared: 0x0000FF gives 0xFFFF00. In
    // transparent mode the gaps of a hatch keep what lies below.
    SetBkColor(dc_, ~static_cast<COLORREF>(ColorToRGB(brush_->Color())) & 0xFFFFFF);
    SetBkMode(dc_, TRANSPARENT);
  }
  return dc_;
}

HDC TCanvas::RequirePenAndBrush() {
  RequireBrush();
  return RequirePen();
}

HDC TCanvas::RequireFont() {
  RequireHandle();
  SelectObject(dc_, font_->Handle());
  SetTextColor(dc_, static_cast<COLORREF>(ColorToRGB(font_->Color())));
  return dc_;
}

void TCanvas::TextOut(Integer x, Integer y, const std::string& text) {
  Changing();
  // The brush comes first because it sets the background colour and mode behind the letters;
  // RequireFont adds only font and text colour.
  RequireBrush();
  HDC dc = RequireFont();
  ExtTextOutA(dc, x, y, 0, nullptr, text.data(), Integer(text.size()), nullptr);
  // Leaves the pen position at the end of the text, so that output can go on from there: a text 40
  // wide drawn at 10 ends at 50.
  MoveTo(x + TextWidth(text), y);
  Changed();
}

void TCanvas::TextRect(const TRect& r, Integer x, Integer y, const std::string& text) {
  Changing();
  RequireBrush();
  HDC dc = RequireFont();
  // Only a solid brush fills the whole rectangle; with the other styles the text is just clipped
  // to it.
  const UINT options = ETO_CLIPPED | (brush_->Style() == bsSolid ? ETO_OPAQUE : 0);
  ExtTextOutA(dc, x, y, options, &r, text.data(), Integer(text.size()), nullptr);
  Changed();
}

TSize TCanvas::TextExtent(const std::string& text) {
  TSize size;
  GetTextExtentPoint32A(RequireFont(), text.data(), Integer(text.size()), &size);
  return size;
}

TPoint TCanvas::PenPos() {
  TPoint p;
  // GDI hands out the old position as a side effect of a move, so the pen goes to 0,0 and the next
  // call puts it back.
  MoveToEx(Handle(), 0, 0, &p);
  MoveToEx(dc_, p.X, p.Y, nullptr);
  return p;
}

TColor TCanvas::Pixels(Integer x, Integer y) {
  // Outside the clipping region GetPixel gives CLR_INVALID, which arrives here as a colour with
  // all bits set.
  return static_cast<TColor>(GetPixel(Handle(), x, y));
}

void TCanvas::SetPixels(Integer x, Integer y, TColor color) {
  Changing();
  SetPixel(Handle(), x, y, static_cast<COLORREF>(ColorToRGB(color)));
  Changed();
}

void TCanvas::MoveTo(Integer x, Integer y) { MoveToEx(Handle(), x, y, nullptr); }

void TCanvas::LineTo(Integer x, Integer y) {
  // Called before the device context is fetched, so a handler that exchanges it still takes effect
  // for this line.
  Changing();
  ::LineTo(RequirePen(), x, y);
  Changed();
}

void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  Changing();
  ::Rectangle(RequirePenAndBrush(), x1, y1, x2, y2);
  Changed();
}

void TCanvas::Ellipse(Integer x1, Integer y1, Integer x2, Integer y2) {
  Changing();
  ::Ellipse(RequirePenAndBrush(), x1, y1, x2, y2);
  Changed();
}

void TCanvas::FillRect(const TRect& r) {
  Changing();
  ::FillRect(RequireBrush(), &r, brush_->Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& r) {
  Changing();
  ::FrameRect(RequireBrush(), &r, brush_->Handle());
  Changed();
}

void TCanvas::FloodFill(Integer x, Integer y, TColor color, TFillStyle style) {
  Changing();
  ExtFloodFill(RequireBrush(), x, y, static_cast<COLORREF>(ColorToRGB(color)),
               style == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
  Changed();
}

void TCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  StretchDraw(Bounds(x, y, graphic->Width(), graphic->Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic) return;
  Changing();
  HDC dc = Handle();
  // GDI uses these two colours when a monochrome bitmap is copied to a colour device: 0 bits take
  // the text colour, 1 bits the background colour.
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(font_->Color())));
  graphic->Draw(*this, r);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
  if (!canvas) return;
  Changing();
  // The brush is selected as well, because a copy mode may combine the pixels with it.
  HDC dc = RequireBrush();
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(font_->Color())));
  StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), canvas->Handle(), source.Left,
             source.Top, source.Width(), source.Height(), copyMode_);
  Changed();
}

void TCanvas::Lock() {
  lock_.lock();
  // Changed only while the lock is held, here and in TryLock, so the count needs no protection of
  // its own.
  ++lockCount_;
}

bool TCanvas::TryLock() {
  // After false the caller holds nothing and must not call Unlock.
  if (!lock_.try_lock()) return false;
  ++lockCount_;
  return true;
}

void TCanvas::Unlock() {
  // Must come before the unlock; afterwards another thread could be changing the count.
  --lockCount_;
  lock_.unlock();
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}
