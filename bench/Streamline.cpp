// streamline: the file size after TGIFImage.Streamline with the options the
// editor's optimisation window passes (0x19), against gifsicle -O2, on both
// animations. Both results must still end on the picture the animation
// ends on.
#include <stdexcept>

#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Giflib.h"
#include "bench/Ours.h"
#include "bench/Peers.h"
#include "bench/Summary.h"
#include "gif/GIFOptimize.h"

namespace bench {

namespace {

std::vector<std::uint32_t> LastPicture(const Bytes& file) {
  GiflibFile gif(file);
  return Compositor(gif.Gif()).ShowAll();
}

}  // namespace

void RegisterStreamline() {
  for (int which : {0, 1}) {
    const std::string name = std::string("streamline_") + AnimationName(which);
    AddMeasurement(name, [which, name] {
      const Input& input = AnimationInput(which);
      const auto image = ReadImage(input.file);
      image->Streamline(sfCropTransparent | sfSortColorTables | sfReduceColors, image->ReductionMethod,
                        image->DitherKind, image->ReductionBits);
      const Bytes ours = WriteImage(*image);
      TempFolder folder;
      WriteFile(folder.Path("in.gif"), input.file);
      RunProgram({"/usr/bin/gifsicle", "-O2", folder.Path("in.gif"), "-o", folder.Path("out.gif")});
      const Bytes peer = ReadFile(folder.Path("out.gif"));
      const auto last = LastPicture(input.file);
      if (LastPicture(ours) != last) throw std::runtime_error("our streamlined file ends on another picture");
      if (LastPicture(peer) != last) throw std::runtime_error("gifsicle's file ends on another picture");
      ReportSize(name, static_cast<double>(ours.size()), static_cast<double>(peer.size()));
    });
  }
}

}  // namespace bench
