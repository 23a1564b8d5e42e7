// encode_cgif_NAME_1core: both animations written to memory on one core,
// our TGIFImage (the frames read once beforehand) with a pool of no workers
// against cgif coding the same whole frames with its optimisations off;
// encode_cgif_NAME_size puts the two file sizes side by side, each file
// checked to give the animation's frames back.
#include <cgif.h>

#include <stdexcept>

#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Giflib.h"
#include "bench/Ours.h"
#include "bench/Summary.h"

namespace bench {

namespace {

int Append(void* context, const std::uint8_t* data, const std::size_t count) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), data, data + count);
  return CGIF_OK;
}

// The animation as cgif writes it: the global table, a looping animation,
// every frame whole with its delay and transparent index.
Bytes CgifWrite(const Animation& animation) {
  Bytes out;
  Bytes palette;
  for (const Rgb& c : animation.palette) palette.insert(palette.end(), {c.r, c.g, c.b});
  CGIF_Config config = {};
  config.pGlobalPalette = palette.data();
  config.attrFlags = CGIF_ATTR_IS_ANIMATED;
  config.width = static_cast<std::uint16_t>(animation.width);
  config.height = static_cast<std::uint16_t>(animation.height);
  config.numGlobalPaletteEntries = static_cast<std::uint16_t>(animation.palette.size());
  config.numLoops = CGIF_INFINITE_LOOP;
  config.pWriteFn = Append;
  config.pContext = &out;
  CGIF* gif = cgif_newgif(&config);
  if (gif == nullptr) throw std::runtime_error("cgif cannot start a file");
  for (const Frame& frame : animation.frames) {
    if (frame.left != 0 || frame.top != 0 || frame.width != animation.width || frame.height != animation.height)
      throw std::runtime_error("cgif codes whole frames only");
    CGIF_FrameConfig f = {};
    f.pImageData = const_cast<std::uint8_t*>(frame.pixels.data());
    f.delay = static_cast<std::uint16_t>(frame.delay);
    if (frame.transparent >= 0) {
      f.attrFlags = CGIF_FRAME_ATTR_HAS_SET_TRANS;
      f.transIndex = static_cast<std::uint8_t>(frame.transparent);
    }
    if (cgif_addframe(gif, &f) != CGIF_OK) {
      cgif_close(gif);
      throw std::runtime_error("cgif cannot add a frame");
    }
  }
  if (cgif_close(gif) != CGIF_OK) throw std::runtime_error("cgif cannot end the file");
  return out;
}

}  // namespace

void RegisterEncodeCgif() {
  for (int which : {0, 1}) {
    const std::string name = std::string("encode_cgif_") + AnimationName(which);
    AddTimedPair(
        name + "_1core",
        [which](benchmark::State& state) { SaveAnimation(state, which, true); },
        [which](benchmark::State& state) {
          const Animation& animation = AnimationInput(which).animation;
          for (auto _ : state) benchmark::DoNotOptimize(CgifWrite(animation).data());
        });
    AddMeasurement(name + "_size", [which, name] {
      const Input& input = AnimationInput(which);
      const Bytes ours = WriteImage(*ReadImage(input.file));
      const Bytes peer = CgifWrite(input.animation);
      const std::string differs = FramesDiffer(GiflibFile(peer).Gif(), input.animation);
      if (!differs.empty()) throw std::runtime_error("giflib reads cgif's file with " + differs);
      ReportSize(name + "_size", static_cast<double>(ours.size()), static_cast<double>(peer.size()));
    });
  }
}

}  // namespace bench
