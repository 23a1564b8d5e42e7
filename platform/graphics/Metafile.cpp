/*
 * Draws, loads, stores and copies a metafile picture whose parsed records are held through a
 * shared pointer to constant content. Drawing goes through a top-down 32-bit copy of the canvas
 * area: the pixels are copied in, the records are played over them, and the result is copied back,
 * so that what the records leave alone keeps its colour. Width and height start from the content
 * and can then be changed without touching the records; emptying the picture sets both back to
 * zero.
 */
#include "platform/graphics/Metafile.h"

#include "platform/gdi/Gdi.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/MetafilePlayer.h"

namespace {

// A 32-bit top-down DIB section selected into a memory DC for the time of
// a drawing.
class TScratch {
public:
  TScratch(HDC like, Integer width, Integer height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, so the raster can find pixel x, y at y * width +
    // x; rows of 32-bit pixels have no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ = CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (!bitmap_) throw EOutOfResources("Out of system resources");
    dc_ = CreateCompatibleDC(like);
    if (!dc_) {
      // The destructor does not run for a constructor that throws, so the bitmap is released by
      // hand.
      DeleteObject(bitmap_);
      throw EOutOfResources("Out of system resources");
    }
    old_ = SelectObject(dc_, bitmap_);
  }
  ~TScratch() {
    // The bitmap leaves the DC first, because DeleteObject fails on a bitmap that is still
    // selected.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  HDC DC() const { return dc_; }
  TRasterColor* Pixels() const { return static_cast<TRasterColor*>(bits_); }

private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

}  // namespace

void TMetafile::SetWidth(Integer value) {
  if (value == width_ || value < 0) return;
  width_ = value;
  Changed(this);
}

void TMetafile::SetHeight(Integer value) {
  if (value == height_ || value < 0) return;
  height_ = value;
  Changed(this);
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) {
  if (!content_ || rect.Width() == 0 || rect.Height() == 0) return;
  canvas.Lock();
  struct Unlock {
    TCanvas& c;
    ~Unlock() { c.Unlock(); }
  } unlock{canvas};
  HDC dc = canvas.Handle();
  BITMAP target{};
  if (!GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof target, &target)) return;
  // Only the part of the rectangle on the canvas's bitmap is played.
  const Integer left = std::max(std::min(rect.Left, rect.Right), 0);
  const Integer top = std::max(std::min(rect.Top, rect.Bottom), 0);
  const Integer right = std::min(std::max(rect.Left, rect.Right), Integer(target.bmWidth));
  const Integer bottom = std::min(std::max(rect.Top, rect.Bottom), Integer(target.bmHeight));
  if (right <= left || bottom <= top) return;
  const Integer w = right - left, h = bottom - top;
  canvas.Changing();
  TScratch scratch(dc, w, h);
  BitBlt(scratch.DC(), 0, 0, w, h, dc, left, top, SRCCOPY);
  TMetafileRaster raster(scratch.Pixels(), w, h, w);
  // The origin is relative to the clipped part: a rectangle starting at -10 gives left 0 and is
  // played from -10, so the visible pixels fall where they would without clipping.
  PlayMetafile(*content_, raster, rect.Left - left, rect.Top - top, rect.Width(), rect.Height());
  BitBlt(dc, left, top, w, h, scratch.DC(), 0, 0, SRCCOPY);
  canvas.Changed();
}

void TMetafile::LoadFromStream(TStream& stream) {
  const Int64 size = stream.Size() - stream.Position();
  if (size > kMetafileMaxBytes) throw EInvalidGraphic("Invalid metafile: the file is too large");
  std::vector<Byte> bytes(size_t(std::max<Int64>(size, 0)));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), Integer(bytes.size()));
  auto content = std::make_shared<const TMetafileContent>(ReadMetafile(std::move(bytes)));
  content_ = std::move(content);
  width_ = content_->Width;
  height_ = content_->Height;
  Changed(this);
}

void TMetafile::SaveToStream(TStream& stream) {
  if (!content_ || content_->Bytes.empty()) return;
  stream.WriteBuffer(content_->Bytes.data(), Integer(content_->Bytes.size()));
}

void TMetafile::Assign(TPersistent* source) {
  if (!source) {
    Clear();
    return;
  }
  if (auto* other = dynamic_cast<TMetafile*>(source)) {
    if (other == this) return;
    // Sharing is enough as a copy: the content is constant, and each picture keeps a width and
    // height of its own.
    content_ = other->content_;
    width_ = other->width_;
    height_ = other->height_;
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

void TMetafile::Clear() {
  if (!content_) return;
  content_.reset();
  width_ = height_ = 0;
  Changed(this);
}
