// streamline: the file size after TGIFImage.Streamline against gifsicle -O2,
// on both animations, with the options the editor's optimisation window
// passes (0x19, streamline_NAME) and with every option (0x1F,
// streamline_full_NAME); the lines NAME_O3 put the same size beside
// gifsicle -O3's. Every result must still compose every frame as the
// animation does, for as long.
#include <map>
#include <stdexcept>
#include <utility>

#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Giflib.h"
#include "bench/Ours.h"
#include "bench/Peers.h"
#include "bench/Summary.h"
#include "gif/GIFOptimize.h"

namespace bench {

namespace {

std::vector<Compositor::Shown> Pictures(const Bytes& file) {
  GiflibFile gif(file);
  return Compositor(gif.Gif()).ShowEach();
}

// gifsicle's result for the animation at the level ("-O2", "-O3"), made once.
const Bytes& Gifsicle(int which, const std::string& level) {
  static std::map<std::pair<int, std::string>, Bytes> made;
  auto found = made.find({which, level});
  if (found != made.end()) return found->second;
  const Input& input = AnimationInput(which);
  TempFolder folder;
  WriteFile(folder.Path("in.gif"), input.file);
  RunProgram({"/usr/bin/gifsicle", level, folder.Path("in.gif"), "-o", folder.Path("out.gif")});
  const Bytes peer = ReadFile(folder.Path("out.gif"));
  if (Pictures(peer) != Pictures(input.file))
    throw std::runtime_error("gifsicle's " + level + " file shows other pictures");
  return made[{which, level}] = peer;
}

}  // namespace

void RegisterStreamline() {
  const std::pair<const char*, TStreamlineFlags> sets[] = {
      {"streamline_", TStreamlineFlags(sfCropTransparent | sfSortColorTables | sfReduceColors)},
      {"streamline_full_", TStreamlineFlags(sfCropTransparent | sfBlankUnchanged | sfCleanup |
                                            sfSortColorTables | sfReduceColors)}};
  for (const auto& [prefix, options] : sets)
    for (int which : {0, 1}) {
      const std::string name = prefix + std::string(AnimationName(which));
      AddMeasurement(name, [which, name, options = options] {
        const Input& input = AnimationInput(which);
        const auto image = ReadImage(input.file);
        image->Streamline(options, image->ReductionMethod, image->DitherKind, image->ReductionBits);
        const Bytes ours = WriteImage(*image);
        if (Pictures(ours) != Pictures(input.file))
          throw std::runtime_error("our streamlined file shows other pictures");
        ReportSize(name, static_cast<double>(ours.size()), static_cast<double>(Gifsicle(which, "-O2").size()));
        ReportSize(name + "_O3", static_cast<double>(ours.size()),
                   static_cast<double>(Gifsicle(which, "-O3").size()));
      });
    }
}

}  // namespace bench
