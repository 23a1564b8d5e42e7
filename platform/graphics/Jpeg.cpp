// TJPEGImage on libjpeg's release 6 interface. libjpeg reports fatal
// errors through a jump back to the calling function; every C++ object of
// those functions is made before the jump point, so none is skipped.
#include "platform/graphics/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gdi/Gdi.h"

namespace {
constexpr Int64 kMaxPixels = Int64(1) << 28;
// Arithmetic-coded data bounds no size (see CheckDeclaredSize): such a
// picture may have this many pixels at most.
constexpr Int64 kMaxArithmeticPixels = Int64(1) << 26;

[[noreturn]] void InvalidJpeg(const std::string& reason) {
  throw EInvalidGraphic(Format("JPEG image is not valid (%s)", reason));
}

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<ErrorManager*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings (corrupt but readable data) are not reported.
void OutputMessage(j_common_ptr) {}

void InstallErrors(ErrorManager& e) {
  jpeg_std_error(&e.pub);
  e.pub.error_exit = ErrorExit;
  e.pub.output_message = OutputMessage;
  e.message[0] = 0;
}

// Reads from one memory block; running out of data is an error, so that a
// cut file is refused rather than shown half grey.
void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr c) {
  ERREXIT(c, JERR_INPUT_EOF);
  return FALSE;
}
void SkipInput(j_decompress_ptr c, long count) {
  if (count <= 0) return;
  if (size_t(count) > c->src->bytes_in_buffer) ERREXIT(c, JERR_INPUT_EOF);
  c->src->next_input_byte += count;
  c->src->bytes_in_buffer -= size_t(count);
}
void TermSource(j_decompress_ptr) {}

void SetSource(jpeg_decompress_struct& c, jpeg_source_mgr& source, const std::vector<Byte>& data) {
  source.init_source = InitSource;
  source.fill_input_buffer = FillInput;
  source.skip_input_data = SkipInput;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = TermSource;
  source.next_input_byte = data.data();
  source.bytes_in_buffer = data.size();
  c.src = &source;
}

// The state of one decompression, owned by the caller of the functions
// that hold the jump point.
struct Reader {
  jpeg_decompress_struct c{};
  jpeg_source_mgr source{};
  ErrorManager errors;
  bool created = false;
  std::vector<JSAMPLE> row;
  Reader() {
    c.err = &errors.pub;
    InstallErrors(errors);
  }
  ~Reader() {
    if (created) jpeg_destroy_decompress(&c);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
};

struct Header {
  Integer width = 0, height = 0;
};

// The size a header declares is checked before anything of that size is
// made: at most kMaxPixels, and no more than the data behind the header can
// fill. Huffman-coded data spends at least one bit on every block of a
// colour plane, so a file that holds fewer bits than its largest plane has
// blocks cannot be a whole picture (libjpeg would make up the rest, at the
// cost of a real one). Arithmetic coding has no such bound: a run of empty
// blocks costs a fraction of a bit each, and data that ends early is read
// as zeros to the end of the picture, so a few bytes can declare any size;
// those pictures have a smaller limit.
void CheckDeclaredSize(const jpeg_decompress_struct& c) {
  const Int64 width = c.image_width, height = c.image_height;
  if (width * height > kMaxPixels) throw EInvalidGraphic(Format("JPEG image is too large (%d x %d)", width, height));
  if (c.arith_code) {
    if (width * height > kMaxArithmeticPixels)
      throw EInvalidGraphic(Format("JPEG image is too large (%d x %d; an arithmetic-coded picture has at most %d pixels)",
                                   width, height, kMaxArithmeticPixels));
    return;
  }
  Int64 blocks = 0;
  for (int i = 0; i < c.num_components; ++i)
    blocks = std::max(blocks, Int64(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks);
  if (blocks > Int64(c.src->bytes_in_buffer) * 8)
    InvalidJpeg(Format("its data cannot fill its %d x %d pixels", width, height));
}

// The picture's size from its header; false (and the message) when the
// data is no JPEG picture.
bool ReadHeader(Reader& r, const std::vector<Byte>& data, Header& header) {
  if (setjmp(r.errors.jump)) return false;
  jpeg_create_decompress(&r.c);
  r.created = true;
  SetSource(r.c, r.source, data);
  jpeg_read_header(&r.c, TRUE);
  CheckDeclaredSize(r.c);
  header.width = Integer(r.c.image_width);
  header.height = Integer(r.c.image_height);
  return true;
}

// How decoded rows become the bitmap's rows.
enum class Output { Rgb, Indexed, Cmyk, AdobeCmyk };

bool Decode(Reader& r, const std::vector<Byte>& data, bool grey, bool eightBit, bool smoothing,
            TBitmap& bitmap) {
  jpeg_decompress_struct& c = r.c;
  std::vector<JSAMPLE>& row = r.row;
  if (setjmp(r.errors.jump)) return false;
  jpeg_create_decompress(&c);
  r.created = true;
  SetSource(c, r.source, data);
  jpeg_read_header(&c, TRUE);
  CheckDeclaredSize(c);
  c.do_fancy_upsampling = smoothing ? TRUE : FALSE;
  Output output = Output::Rgb;
  if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) {
    c.out_color_space = JCS_CMYK;
    output = c.saw_Adobe_marker ? Output::AdobeCmyk : Output::Cmyk;
  } else {
    const bool greyPicture = c.jpeg_color_space == JCS_GRAYSCALE;
    c.out_color_space = grey || greyPicture ? JCS_GRAYSCALE : JCS_RGB;
    if (grey || greyPicture || eightBit) {
      c.quantize_colors = TRUE;
      c.desired_number_of_colors = 256;
      output = Output::Indexed;
    }
  }
  jpeg_start_decompress(&c);
  const Integer width = Integer(c.output_width), height = Integer(c.output_height);
  if (output == Output::Indexed) {
    MAXLOGPALETTE lp{0x300, WORD(c.actual_number_of_colors), {}};
    for (int i = 0; i < c.actual_number_of_colors; ++i) {
      const JSAMPLE r = c.colormap[0][i];
      const bool single = c.out_color_components == 1;
      lp.palPalEntry[i] = {r, single ? r : c.colormap[1][i], single ? r : c.colormap[2][i], 0};
    }
    bitmap.SetPalette(GDICheck(CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp))));
    bitmap.SetPixelFormat(pf8bit);
  } else {
    bitmap.SetPixelFormat(pf24bit);
  }
  bitmap.SetSize(width, height);
  row.resize(size_t(width) * size_t(c.output_components));
  while (c.output_scanline < c.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const Integer y = Integer(c.output_scanline);
    jpeg_read_scanlines(&c, rows, 1);
    auto* out = static_cast<Byte*>(bitmap.ScanLine(y));
    const JSAMPLE* in = row.data();
    switch (output) {
      case Output::Indexed: std::memcpy(out, in, size_t(width)); break;
      case Output::Rgb:
        for (Integer x = 0; x < width; ++x, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
        break;
      case Output::Cmyk:
      case Output::AdobeCmyk:
        for (Integer x = 0; x < width; ++x, in += 4, out += 3) {
          // Adobe writes the inks inverted.
          const bool inverted = output == Output::AdobeCmyk;
          const int k = inverted ? in[3] : 255 - in[3];
          auto channel = [&](int v) { return Byte(((inverted ? v : 255 - v) * k + 127) / 255); };
          out[0] = channel(in[2]), out[1] = channel(in[1]), out[2] = channel(in[0]);
        }
        break;
    }
  }
  jpeg_finish_decompress(&c);
  return true;
}

// Writes into a block that grows as needed (malloc, so that nothing throws
// inside libjpeg).
struct Destination {
  jpeg_destination_mgr pub;
  Byte* block = nullptr;
  size_t size = 0;
};
constexpr size_t kChunk = 1 << 16;

void InitDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<Destination*>(c->dest);
  d->block = static_cast<Byte*>(std::malloc(kChunk));
  if (!d->block) ERREXIT1(c, JERR_OUT_OF_MEMORY, 0);
  d->size = kChunk;
  d->pub.next_output_byte = d->block;
  d->pub.free_in_buffer = kChunk;
}

boolean EmptyOutput(j_compress_ptr c) {
  auto* d = reinterpret_cast<Destination*>(c->dest);
  Byte* grown = static_cast<Byte*>(std::realloc(d->block, d->size * 2));
  if (!grown) ERREXIT1(c, JERR_OUT_OF_MEMORY, 0);
  d->block = grown;
  d->pub.next_output_byte = grown + d->size;
  d->pub.free_in_buffer = d->size;
  d->size *= 2;
  return TRUE;
}

void TermDestination(j_compress_ptr) {}

// The state of one compression, owned by the caller of Encode.
struct Writer {
  jpeg_compress_struct c{};
  Destination destination;
  ErrorManager errors;
  bool created = false;
  Writer() {
    c.err = &errors.pub;
    InstallErrors(errors);
  }
  ~Writer() {
    if (created) jpeg_destroy_compress(&c);
    std::free(destination.block);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
};

// Compresses top-down RGB rows (3 bytes a pixel) into the writer's block.
bool Encode(Writer& w, const std::vector<Byte>& rgb, Integer width, Integer height, Integer quality,
            bool grey) {
  jpeg_compress_struct& c = w.c;
  Destination& destination = w.destination;
  if (setjmp(w.errors.jump)) return false;
  jpeg_create_compress(&c);
  w.created = true;
  destination.pub.init_destination = InitDestination;
  destination.pub.empty_output_buffer = EmptyOutput;
  destination.pub.term_destination = TermDestination;
  c.dest = &destination.pub;
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(rgb.data() + size_t(c.next_scanline) * size_t(width) * 3)};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  return true;
}

bool PaletteDisplay() {
  HDC screen = GetDC(nullptr);
  const bool palette = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) <= 8;
  ReleaseDC(nullptr, screen);
  return palette;
}
}  // namespace

// ---------------------------------------------------------------------------
// TJPEGImage
// ---------------------------------------------------------------------------
TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

bool TJPEGImage::GetEmpty() { return data_.empty() && (!bitmap_ || bitmap_->Empty()); }
Integer TJPEGImage::GetWidth() { return width_; }
Integer TJPEGImage::GetHeight() { return height_; }

void TJPEGImage::SetWidth(Integer) {
  throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}
void TJPEGImage::SetHeight(Integer) {
  throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

HPALETTE TJPEGImage::GetPalette() { return GetEmpty() ? nullptr : Bitmap()->Palette(); }

void TJPEGImage::DropData() {
  if (fromBitmap_) data_.clear();
}

void TJPEGImage::SetCompressionQuality(Integer value) {
  value = std::clamp<Integer>(value, 0, 100);
  if (value == quality_) return;
  quality_ = value;
  DropData();
}

void TJPEGImage::SetGrayscale(bool value) {
  if (value == grayscale_) return;
  grayscale_ = value;
  DropData();
  // Loaded data is shown again in the new colours.
  if (!fromBitmap_) bitmap_.reset();
  PaletteModified = true;
  Changed(this);
}

void TJPEGImage::SetSmoothing(bool value) {
  if (value == smoothing_) return;
  smoothing_ = value;
  if (!fromBitmap_) bitmap_.reset();
  Changed(this);
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat value) {
  if (value == pixelFormat_) return;
  pixelFormat_ = value;
  if (!fromBitmap_) bitmap_.reset();
  PaletteModified = true;
  Changed(this);
}

void TJPEGImage::Compress() {
  if (!bitmap_ || bitmap_->Empty()) return;
  TBitmap rows;
  rows.Assign(bitmap_.get());
  rows.SetPixelFormat(pf24bit);
  const Integer w = rows.Width(), h = rows.Height();
  std::vector<Byte> rgb(size_t(w) * size_t(h) * 3);
  for (Integer y = 0; y < h; ++y) {
    const auto* in = static_cast<const Byte*>(rows.ScanLine(y));
    Byte* out = rgb.data() + size_t(y) * size_t(w) * 3;
    for (Integer x = 0; x < w; ++x, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
  }
  Writer writer;
  if (!Encode(writer, rgb, w, h, quality_, grayscale_))
    throw EInvalidGraphic(Format("Cannot write the JPEG image (%s)", std::string(writer.errors.message)));
  const Destination& d = writer.destination;
  data_.assign(d.block, d.block + (d.size - d.pub.free_in_buffer));
}

void TJPEGImage::JPEGNeeded() {
  if (data_.empty()) Compress();
}

void TJPEGImage::DIBNeeded() {
  if (bitmap_ || data_.empty()) return;
  auto bitmap = std::make_unique<TBitmap>();
  Reader reader;
  if (!Decode(reader, data_, grayscale_, pixelFormat_ == jf8Bit || PaletteDisplay(), smoothing_, *bitmap))
    InvalidJpeg(reader.errors.message);
  bitmap_ = std::move(bitmap);
}

TBitmap* TJPEGImage::Bitmap() {
  DIBNeeded();
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return bitmap_.get();
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) {
  if (GetEmpty()) return;
  canvas.StretchDraw(rect, Bitmap());
}

void TJPEGImage::LoadFromStream(TStream& stream) {
  const Int64 size = stream.Size() - stream.Position();
  std::vector<Byte> data(size_t(std::max<Int64>(size, 0)));
  if (!data.empty() && stream.Read(data.data(), Integer(data.size())) != Integer(data.size()))
    InvalidJpeg("the data cannot be read");
  Header header;
  if (!data.empty()) {
    Reader reader;
    if (!ReadHeader(reader, data, header)) InvalidJpeg(reader.errors.message);
  }
  data_ = std::move(data);
  bitmap_.reset();
  fromBitmap_ = false;
  width_ = header.width;
  height_ = header.height;
  PaletteModified = true;
  Changed(this);
}

void TJPEGImage::SaveToStream(TStream& stream) {
  JPEGNeeded();
  if (!data_.empty()) stream.WriteBuffer(data_.data(), Integer(data_.size()));
}

void TJPEGImage::Assign(TPersistent* source) {
  if (source == this) return;
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(source)) {
    data_ = jpeg->data_;
    bitmap_.reset();
    if (jpeg->bitmap_) {
      bitmap_ = std::make_unique<TBitmap>();
      bitmap_->Assign(jpeg->bitmap_.get());
    }
    fromBitmap_ = jpeg->fromBitmap_;
    width_ = jpeg->width_, height_ = jpeg->height_;
    quality_ = jpeg->quality_, grayscale_ = jpeg->grayscale_, smoothing_ = jpeg->smoothing_;
    pixelFormat_ = jpeg->pixelFormat_;
    Changed(this);
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    bitmap_ = std::move(copy);
    data_.clear();
    fromBitmap_ = true;
    width_ = bitmap_->Width(), height_ = bitmap_->Height();
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    if (GetEmpty())
      bitmap->Assign(nullptr);
    else
      bitmap->Assign(Bitmap());
    return;
  }
  TGraphic::AssignTo(dest);
}
