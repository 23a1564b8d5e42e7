// reduce: the true-colour picture reduced by octree with Floyd-Steinberg
// dithering to 256, 64 and 16 colours (ReduceToPalette), against
// ImageMagick's quantiser in this process through Magick++ (what
// convert -dither FloydSteinberg -colors N does) on one thread as ours runs,
// so both times are those of the algorithms alone. Quality lines compare the PSNR of both results
// against the original. reduce_fit_psnr does so for FFmpeg's colour bars,
// a picture of 13 colours that fits into 256: kept exactly, it scores the
// PSNR of an exact copy.
#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Peers.h"
#include "bench/Summary.h"
#include "gif/ColorReduction.h"

#include <Magick++.h>

namespace bench {

namespace {

std::unique_ptr<TBitmap> BitmapOf(const Picture& picture) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(picture.width, picture.height);
  const std::uint8_t* in = picture.rgb.data();
  for (int y = 0; y < picture.height; ++y) {
    auto* row = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
    for (int x = 0; x < picture.width; ++x, in += 3, row += 3) {
      row[0] = in[2];
      row[1] = in[1];
      row[2] = in[0];
    }
  }
  return bitmap;
}

Picture PictureOf(TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf24bit);
  Picture picture{bitmap.GetWidth(), bitmap.GetHeight(), {}};
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < picture.width; ++x, row += 3) picture.rgb.insert(picture.rgb.end(), {row[2], row[1], row[0]});
  }
  return picture;
}

std::unique_ptr<TBitmap> Reduced(const Picture& picture, int bits) {
  auto source = BitmapOf(picture);
  return ReduceToPalette(*source, rdOctree, dtFloydSteinberg, bits, nullptr);
}

// ImageMagick's reduction of the picture to the colours, Floyd-Steinberg
// dithered.
Picture MagickReduced(const Picture& picture, int colors) {
  static const bool initialised = [] {
    Magick::InitializeMagick(nullptr);
    // One thread, as ReduceToPalette runs on one.
    Magick::ResourceLimits::thread(1);
    return true;
  }();
  (void)initialised;
  Magick::Image image(static_cast<size_t>(picture.width), static_cast<size_t>(picture.height), "RGB",
                      Magick::CharPixel, picture.rgb.data());
  image.quantizeDither(true);
  image.quantizeDitherMethod(Magick::FloydSteinbergDitherMethod);
  image.quantizeColors(static_cast<size_t>(colors));
  image.quantize();
  Picture result{picture.width, picture.height, {}};
  result.rgb.resize(picture.rgb.size());
  image.write(0, 0, static_cast<size_t>(picture.width), static_cast<size_t>(picture.height), "RGB",
              Magick::CharPixel, result.rgb.data());
  return result;
}

// The first frame of FFmpeg's colour bars, made once.
const Picture& ColourBars() {
  static const Picture bars = [] {
    TempFolder folder;
    RunProgram({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "smptebars=size=640x480",
                "-frames:v", "1", folder.Path("bars.ppm")});
    return ReadPpm(folder.Path("bars.ppm"));
  }();
  return bars;
}

}  // namespace

void RegisterReduce() {
  AddMeasurement("reduce_fit_psnr", [] {
    const Picture& picture = ColourBars();
    ReportQuality("reduce_fit_psnr", Psnr(picture, PictureOf(*Reduced(picture, 8))),
                  Psnr(picture, MagickReduced(picture, 256)));
  });
  for (int bits : {8, 6, 4}) {
    const std::string name = "reduce_" + std::to_string(1 << bits);
    AddTimedPair(
        name,
        [bits](benchmark::State& state) {
          const Picture& picture = TrueColorPicture();
          for (auto _ : state) benchmark::DoNotOptimize(Reduced(picture, bits).get());
        },
        [bits](benchmark::State& state) {
          const Picture& picture = TrueColorPicture();
          for (auto _ : state) benchmark::DoNotOptimize(MagickReduced(picture, 1 << bits).rgb.data());
        });
    AddMeasurement(name + "_psnr", [bits, name] {
      const Picture& picture = TrueColorPicture();
      ReportQuality(name + "_psnr", Psnr(picture, PictureOf(*Reduced(picture, bits))),
                    Psnr(picture, MagickReduced(picture, 1 << bits)));
    });
  }
}

}  // namespace bench
