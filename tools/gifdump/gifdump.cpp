// gifdump FILE [--streamline HEX] [--merge] [--save OUT] [--composite DIR]:
// loads a GIF file, optimises it when asked, prints its logical screen and
// one line per frame; with --save it writes the image to OUT, with
// --composite the composed first frame to DIR/frame-0.ppm (binary PPM).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "gif/DIB.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"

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

// Streamline options as hexadecimal digits, 0 to FF.
bool ParseOptions(const char* text, int& options) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (*text == 0 || *end != 0 || value > 0xFF) return false;
  options = int(value);
  return true;
}

// The composed first frame as a binary PPM (P6), rows top-down, red,
// green, blue.
void WriteComposite(TGIFImage& image, const std::string& folder) {
  TBitmap* composite = image.CompositeBitmap();
  if (composite == nullptr) throw Exception("The image has no frames");
  TBitmap copy;
  copy.Assign(composite);
  const Integer width = copy.Width(), height = copy.Height();
  TSafeFileWriter file((std::filesystem::path(folder) / "frame-0.ppm").string());
  TStream& out = file.Stream();
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  out.WriteBuffer(header.data(), static_cast<Integer>(header.size()));
  if (width > 0 && height > 0) {
    TDIBReader rows(copy, pf24bit);
    std::string line(static_cast<size_t>(width) * 3, '\0');
    for (Integer y = 0; y < height; ++y) {
      const Byte* bgr = static_cast<const Byte*>(rows.RowAddress(y));
      for (Integer x = 0; x < width; ++x) {
        line[3 * x] = static_cast<char>(bgr[3 * x + 2]);
        line[3 * x + 1] = static_cast<char>(bgr[3 * x + 1]);
        line[3 * x + 2] = static_cast<char>(bgr[3 * x]);
      }
      out.WriteBuffer(line.data(), static_cast<Integer>(line.size()));
    }
  }
  file.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  const char* composite = nullptr;
  bool usage = false;
  int streamline = -1;
  bool merge = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
      output = argv[++i];
    // Optimisation options.
    else if (std::strcmp(argv[i], "--streamline") == 0 && i + 1 < argc)
      usage = !ParseOptions(argv[++i], streamline);
    else if (std::strcmp(argv[i], "--merge") == 0)
      merge = true;
    else if (std::strcmp(argv[i], "--composite") == 0 && i + 1 < argc)
      composite = argv[++i];
    else if (input == nullptr)
      input = argv[i];
    else
      usage = true;
  }
  if (input == nullptr || usage) {
    std::fprintf(stderr, "usage: gifdump FILE [--streamline HEX] [--merge] [--save OUT] [--composite DIR]\n");
    return 2;
  }
  TGIFImage image;
  image.OnWarningMessage = [](TPersistent*, Byte, const std::string& message) {
    std::fprintf(stderr, "warning: %s\n", message.c_str());
  };
  try {
    image.LoadFromFile(input);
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
  try {
    if (output != nullptr) image.SaveToFile(output);
    if (composite != nullptr) WriteComposite(image, composite);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
