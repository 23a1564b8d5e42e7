// reduce: the true-colour picture reduced by octree with Floyd-Steinberg
// dithering to 256, 64 and 16 colours (ReduceToPalette), against
// ImageMagick's convert -dither FloydSteinberg -colors N. The peer's time is
// that of a whole convert run, start and PPM files included. Quality lines
// compare the PSNR of both results against the original.
#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Peers.h"
#include "bench/Summary.h"
#include "gif/ColorReduction.h"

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

// Runs convert on the picture; answers its result.
Picture Converted(const Picture& picture, int colors) {
  TempFolder folder;
  WritePpm(folder.Path("in.ppm"), picture);
  RunProgram({"/usr/bin/convert", folder.Path("in.ppm"), "-dither", "FloydSteinberg", "-colors",
              std::to_string(colors), folder.Path("out.ppm")});
  return ReadPpm(folder.Path("out.ppm"));
}

}  // namespace

void RegisterReduce() {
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
          for (auto _ : state) benchmark::DoNotOptimize(Converted(picture, 1 << bits).rgb.data());
        });
    AddMeasurement(name + "_psnr", [bits, name] {
      const Picture& picture = TrueColorPicture();
      ReportQuality(name + "_psnr", Psnr(picture, PictureOf(*Reduced(picture, bits))),
                    Psnr(picture, Converted(picture, 1 << bits)));
    });
  }
}

}  // namespace bench
