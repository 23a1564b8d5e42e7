/*
 * Runs giflib over memory instead of files: its callbacks reach the caller's bytes through the
 * UserData pointer, appending while encoding and copying out while decoding. Reading decodes the
 * whole file up front; a compositor then replays the frames onto one screen buffer, undoing the
 * previous frame as its disposal method asks before drawing the next. Since that buffer carries
 * over, frames must be shown in order from the first, and a second pass would start from the last
 * picture.
 */
#include "bench/Giflib.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

int WriteToBytes(GifFileType* gif, const GifByteType* data, int count) {
  static_cast<Bytes*>(gif->UserData)->insert(static_cast<Bytes*>(gif->UserData)->end(), data,
                                             data + count);
  return count;
}

struct Reader {
  const Bytes* file;
  std::size_t position;
};

int ReadFromBytes(GifFileType* gif, GifByteType* buffer, int count) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  // position never passes the file's size, so the subtraction cannot wrap; with 3 bytes left and
  // 10 asked for, 3 are copied and the next call returns 0.
  const std::size_t n = std::min(reader->file->size() - reader->position, static_cast<std::size_t>(count));
  std::memcpy(buffer, reader->file->data() + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

void Check(bool ok, const char* what, int error) {
  if (!ok) throw std::runtime_error(std::string("giflib ") + what + ": " + GifErrorString(error));
}

}  // namespace

Bytes GiflibWrite(const Animation& a) {
  Bytes file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, WriteToBytes, &error);
  Check(gif != nullptr, "open", error);
  std::vector<GifColorType> colors;
  for (const Rgb& c : a.palette) colors.push_back({c.r, c.g, c.b});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, a.width, a.height, 8, 0, map) == GIF_OK;
  // Freed before the check so that a throw does not leak it; giflib keeps its own copy.
  GifFreeMapObject(map);
  Check(ok, "screen", gif->Error);
  static const GifByteType loop[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
            EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK,
        "loop", gif->Error);
  for (const Frame& f : a.frames) {
    GraphicsControlBlock control{f.disposal, false, f.delay, f.transparent};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK, "control", gif->Error);
    Check(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr) == GIF_OK, "image",
          gif->Error);
    for (int y = 0; y < f.height; ++y) {
      auto* line = const_cast<GifPixelType*>(f.pixels.data() + static_cast<std::size_t>(y) * f.width);
      Check(EGifPutLine(gif, line, f.width) == GIF_OK, "line", gif->Error);
    }
  }
  Check(EGifCloseFile(gif, &error) == GIF_OK, "close", error);
  return file;
}

GiflibFile::GiflibFile(const Bytes& file) {
  Reader reader{&file, 0};
  int error = 0;
  gif_ = DGifOpen(&reader, ReadFromBytes, &error);
  Check(gif_ != nullptr, "open", error);
  if (DGifSlurp(gif_) != GIF_OK) {
    error = gif_->Error;
    // Check throws out of the constructor, so the destructor will not run and the handle must be
    // closed here, after its error code is copied.
    DGifCloseFile(gif_, nullptr);
    Check(false, "slurp", error);
  }
  // The reader is a local of this constructor; with the file fully decoded, the pointer to it is
  // dropped before it dangles.
  gif_->UserData = nullptr;
}

GiflibFile::~GiflibFile() { DGifCloseFile(gif_, nullptr); }

Compositor::Compositor(const GifFileType& gif)
    : gif_(gif), width_(gif.SWidth), height_(gif.SHeight),
      screen_(static_cast<std::size_t>(gif.SWidth) * gif.SHeight) {}

// Undoes the last frame shown; does nothing before the first. Keep and unspecified leave the
// screen as it is. The rectangle is clamped because a frame may reach past the screen.
void Compositor::Dispose() {
  if (previous_ < 0) return;
  const GifImageDesc& d = gif_.SavedImages[previous_].ImageDesc;
  const int x0 = std::clamp(d.Left, 0, width_), x1 = std::clamp(d.Left + d.Width, 0, width_);
  const int y0 = std::clamp(d.Top, 0, height_), y1 = std::clamp(d.Top + d.Height, 0, height_);
  if (previousDisposal_ == DISPOSE_BACKGROUND) {
    for (int y = y0; y < y1; ++y)
      std::fill_n(screen_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + x0, x1 - x0, 0U);
  } else if (previousDisposal_ == DISPOSE_PREVIOUS) {
    screen_ = saved_;
  }
}

void Compositor::Show(int index) {
  Dispose();
  const SavedImage& image = gif_.SavedImages[index];
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  DGifSavedExtensionToGCB(const_cast<GifFileType*>(&gif_), index, &control);
  // Taken after the earlier frame's disposal and before this one draws, so it holds what the next
  // Dispose must bring back.
  if (control.DisposalMode == DISPOSE_PREVIOUS) saved_ = screen_;
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif_.SColorMap;
  std::uint32_t colors[256] = {};
  for (int i = 0; map != nullptr && i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    // Red 1, green 2, blue 3 pack to 0x010203; indices beyond the table stay 0.
    colors[i] = static_cast<std::uint32_t>(c.Blue) | c.Green << 8 | c.Red << 16;
  }
  const GifImageDesc& d = image.ImageDesc;
  const int transparent = control.TransparentColor;
  for (int y = 0; y < d.Height; ++y) {
    const int sy = d.Top + y;
    if (sy < 0 || sy >= height_) continue;
    const GifByteType* in = image.RasterBits + static_cast<std::size_t>(y) * d.Width;
    std::uint32_t* out = screen_.data() + static_cast<std::size_t>(sy) * width_;
    // For Left = -5 drawing starts at column 5 of the frame; a 100-wide frame at Left 600 on a
    // 640-wide screen stops at column 40.
    const int x0 = std::max(0, -d.Left), x1 = std::min(d.Width, width_ - d.Left);
    for (int x = x0; x < x1; ++x)
      if (in[x] != transparent) out[d.Left + x] = colors[in[x]];
  }
  previous_ = index;
  previousDisposal_ = control.DisposalMode;
}

const std::vector<std::uint32_t>& Compositor::ShowAll() {
  for (int i = 0; i < gif_.ImageCount; ++i) Show(i);
  return screen_;
}

std::vector<Compositor::Shown> Compositor::ShowEach() {
  std::vector<Shown> shown;
  for (int i = 0; i < gif_.ImageCount; ++i) {
    Show(i);
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(const_cast<GifFileType*>(&gif_), i, &control);
    // FNV-1a over the pixels.
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint32_t pixel : screen_) hash = (hash ^ pixel) * 1099511628211ULL;
    // Only neighbours merge, so a picture that returns later is listed again.
    if (!shown.empty() && shown.back().picture == hash)
      shown.back().hundredths += control.DelayTime;
    else
      shown.push_back({hash, control.DelayTime});
  }
  return shown;
}

}  // namespace bench
