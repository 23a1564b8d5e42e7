// gifdump FILE [--delete LIST] [--move FROM:TO] [--exchange A:B]
// [--streamline HEX] [--merge] [--save OUT] [--play DIR --backdrop RRGGBB]
// [--composite DIR]: loads a GIF file, deletes, moves and exchanges frames
// (0-based numbers as printed, LIST comma-separated; in the order given,
// through the project's frame operations), optimises it when asked, prints
// its logical screen and one line per frame; with --save it
// writes the image to OUT; with --play it plays the image once and writes
// what the canvas shows after each frame as DIR/frame-K.ppm; with
// --composite it writes the composed first frame as DIR/frame-0.ppm.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/Project.h"
#include "editor/core/ProjectFile.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "platform/classes/Clock.h"
#include "platform/rtl/Memory.h"

namespace {

std::uint64_t PixelHash(const TGIFSubImage& frame) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const Byte* p = frame.Pixels();
  if (p == nullptr) return hash;
  for (Integer i = 0; i < frame.PixelBufferSize; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The loop count of the first looping extension, -1 when there is none.
long LoopCount(TGIFImage& image) {
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFExtensionList& list = *image.Images->FrameAt(i)->ExtensionList;
    for (Integer k = 0; k < list.GetCount(); ++k)
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list.GetExtension(k))) return loop->LoopCount;
  }
  return -1;
}

void Dump(TGIFImage& image) {
  std::printf("screen %d %d background %d global %d loop %ld frames %d\n", image.GetWidth(),
              image.GetHeight(), image.Header->BackgroundIndex(), image.GlobalColorTable().UsedEntries(),
              LoopCount(image), image.Images->GetCount());
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage& frame = *image.Images->FrameAt(i);
    TGIFGraphicControlExtension* control = frame.ControlExtension;
    int delay = control ? control->QueryDelay() : 0;
    int disposal = control ? control->QueryDisposal() : 0;
    int transparent = frame.TransparencyOn && control ? control->QueryTransparentIndex() : -1;
    std::printf(
        "frame %d left %d top %d width %d height %d interlaced %d delay %d disposal %d "
        "transparent %d local %d pixels %016" PRIx64 "\n",
        i, frame.Left(), frame.Top(), frame.Width(), frame.Height(), frame.IsInterlaced() ? 1 : 0,
        delay, disposal, transparent, frame.LocalTable->UsedEntries(), PixelHash(frame));
  }
}

// --play: the image on a canvas of its screen's size filled with the
// backdrop colour, played once by an unthreaded painter on a fake clock.
bool ParseColor(const char* text, TColor& color) {
  char* end = nullptr;
  const unsigned long rgb = std::strtoul(text, &end, 16);
  if (std::strlen(text) != 6 || *end != 0) return false;
  color = static_cast<TColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

bool WritePPM(TBitmap& bitmap, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const Integer width = bitmap.GetWidth(), height = bitmap.GetHeight();
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  std::string row(static_cast<size_t>(width) * 3, '\0');
  for (Integer y = 0; y < height; ++y) {
    const Byte* bgr = static_cast<const Byte*>(bitmap.ScanLine(y));
    for (Integer x = 0; x < width; ++x)
      for (Integer c = 0; c < 3; ++c) row[static_cast<size_t>(x * 3 + c)] = static_cast<char>(bgr[x * 3 + 2 - c]);
    std::fwrite(row.data(), 1, row.size(), file);
  }
  return std::fclose(file) == 0;
}

int Play(TGIFImage& image, const std::string& dir, TColor backdrop) {
  image.BackdropColor = backdrop;
  // The canvas is a composed picture of the screen like the painter's own.
  image.CheckComposedSize(image.GetWidth(), image.GetHeight());
  TBitmap canvas;
  canvas.SetPixelFormat(pf24bit);
  canvas.SetSize(image.GetWidth(), image.GetHeight());
  canvas.Canvas()->Brush()->SetColor(backdrop);
  canvas.Canvas()->FillRect(TRect{0, 0, image.GetWidth(), image.GetHeight()});
  Integer shown = 0;
  bool written = true;
  image.OnAfterFrame = [&](TPersistent*) {
    written = WritePPM(canvas, dir + "/frame-" + std::to_string(shown++) + ".ppm") && written;
  };
  TFakeClock clock;
  TClockScope scope(clock);
  TGIFPainter* painter = nullptr;
  image.LaunchPainter(painter, *canvas.Canvas(), afAnimate | afTransparent,
                      TRect{0, 0, image.GetWidth(), image.GetHeight()});
  if (!written) std::fprintf(stderr, "cannot write the frames into %s\n", dir.c_str());
  return written ? 0 : 1;
}

// --composite: the composed first frame (the first frame at the image's
// size).
int WriteComposite(TGIFImage& image, const std::string& dir) {
  TBitmap* composite = image.CompositeBitmap();
  if (composite == nullptr) {
    std::fprintf(stderr, "the image has no frames\n");
    return 1;
  }
  TBitmap copy;
  copy.Assign(composite);
  copy.SetPixelFormat(pf24bit);
  if (WritePPM(copy, dir + "/frame-0.ppm")) return 0;
  std::fprintf(stderr, "cannot write the frame into %s\n", dir.c_str());
  return 1;
}

// Streamline options as hexadecimal digits, 0 to FF.
bool ParseOptions(const char* text, int& options) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (*text == 0 || *end != 0 || value > 0xFF) return false;
  options = int(value);
  return true;
}

// A frame edit: the project operation and its frame numbers.
struct FrameEdit {
  enum Kind { Delete, Move, Exchange } kind;
  std::vector<Integer> frames;
};

// Frame numbers: `count` of them separated by `separator`, or (count 0) any
// number of them.
bool ParseFrames(const char* text, char separator, size_t count, std::vector<Integer>& frames) {
  for (const char* at = text;; ++at) {
    char* end = nullptr;
    if (*at < '0' || *at > '9') return false;
    const unsigned long value = std::strtoul(at, &end, 10);
    if (value > 0xFFFF) return false;
    frames.push_back(Integer(value));
    at = end;
    if (*at == 0) return count == 0 || frames.size() == count;
    if (*at != separator || (count != 0 && frames.size() == count)) return false;
  }
}

// Applies the edits in order; false, with a message, for a frame that the
// image does not have and for deleting every frame.
bool ApplyEdits(TProject& project, const std::vector<FrameEdit>& edits) {
  for (const FrameEdit& edit : edits) {
    for (Integer frame : edit.frames)
      if (frame >= project.Image()->Images->Count()) {
        std::fprintf(stderr, "frame %d does not exist\n", frame);
        return false;
      }
    switch (edit.kind) {
      case FrameEdit::Delete:
        if (!project.DeleteFrames(edit.frames)) {
          std::fprintf(stderr, "cannot delete every frame: a GIF image without frames cannot be saved\n");
          return false;
        }
        break;
      case FrameEdit::Move: project.MoveFrame(edit.frames[0], edit.frames[1]); break;
      case FrameEdit::Exchange: project.ExchangeFrames(edit.frames[0], edit.frames[1]); break;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemoryForReuse();
  const char* input = nullptr;
  const char* output = nullptr;
  const char* playDir = nullptr;
  const char* compositeDir = nullptr;
  TColor backdrop = clNone;
  bool usage = false;
  int streamline = -1;
  bool merge = false;
  std::vector<FrameEdit> edits;
  const auto edit = [&](FrameEdit::Kind kind, const char* text, char separator, size_t count) {
    edits.push_back(FrameEdit{kind, {}});
    return ParseFrames(text, separator, count, edits.back().frames);
  };
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
      output = argv[++i];
    // Optimisation options.
    else if (std::strcmp(argv[i], "--streamline") == 0 && i + 1 < argc)
      usage = !ParseOptions(argv[++i], streamline) || usage;
    else if (std::strcmp(argv[i], "--delete") == 0 && i + 1 < argc)
      usage = !edit(FrameEdit::Delete, argv[++i], ',', 0) || usage;
    else if (std::strcmp(argv[i], "--move") == 0 && i + 1 < argc)
      usage = !edit(FrameEdit::Move, argv[++i], ':', 2) || usage;
    else if (std::strcmp(argv[i], "--exchange") == 0 && i + 1 < argc)
      usage = !edit(FrameEdit::Exchange, argv[++i], ':', 2) || usage;
    else if (std::strcmp(argv[i], "--merge") == 0)
      merge = true;
    else if (std::strcmp(argv[i], "--play") == 0 && i + 1 < argc)
      playDir = argv[++i];
    else if (std::strcmp(argv[i], "--backdrop") == 0 && i + 1 < argc)
      usage = usage || !ParseColor(argv[++i], backdrop);
    else if (std::strcmp(argv[i], "--composite") == 0 && i + 1 < argc)
      compositeDir = argv[++i];
    else if (input == nullptr)
      input = argv[i];
    else
      usage = true;
  }
  usage = usage || (playDir != nullptr && backdrop == clNone);
  if (input == nullptr || usage) {
    std::fprintf(stderr,
                 "usage: gifdump FILE [--delete LIST] [--move FROM:TO] [--exchange A:B] "
                 "[--streamline HEX] [--merge] [--save OUT] "
                 "[--play DIR --backdrop RRGGBB] [--composite DIR]\n");
    return 2;
  }
  TProject project;
  {
    auto loaded = std::make_unique<TGIFImage>();
    loaded->OnWarningMessage = [](TPersistent*, Byte, const std::string& message) {
      std::fprintf(stderr, "warning: %s\n", message.c_str());
    };
    try {
      loaded->LoadFromFile(input);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    if (loaded->EndedEarly)
      std::fprintf(stderr, "warning: %s\n", EndedEarlyText(input, loaded->Images->Count()).c_str());
    project.Replace(std::move(loaded), input);
  }
  TGIFImage& image = *project.Image();
  try {
    if (!ApplyEdits(project, edits)) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  // Optimisation: Streamline with the given options, then the merge of the
  // colour tables.
  try {
    if (streamline >= 0)
      image.Streamline(TStreamlineFlags(streamline), image.ReductionMethod, image.DitherKind,
                       image.ReductionBits);
    if (merge) image.MergeColorTables();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  Dump(image);
  if (output != nullptr) {
    try {
      image.SaveToFile(output);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  if (compositeDir != nullptr) {
    try {
      if (WriteComposite(image, compositeDir) != 0) return 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  if (playDir != nullptr) {
    try {
      return Play(image, playDir, backdrop);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  return 0;
}
