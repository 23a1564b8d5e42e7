#include "bench/Kinds.h"

#include <functional>
#include <map>
#include <stdexcept>

#include "bench/Fixtures.h"
#include "bench/Peers.h"

namespace bench {

namespace {

const char* const kFfmpeg = "/usr/bin/ffmpeg";
const char* const kConvert = "/usr/bin/convert";
const char* const kGifsicle = "/usr/bin/gifsicle";

// FFmpeg's lavfi source `source` made into a GIF file of `frames` frames
// with the filters `filters` (none: its fixed palette), every frame whole
// unless `crop` lets the encoder keep only what changed.
void Ffmpeg(const std::string& source, int frames, const std::string& filters, bool crop,
            const std::string& out) {
  std::vector<std::string> argv = {kFfmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", source,
                                   "-frames:v", std::to_string(frames)};
  if (!filters.empty()) argv.insert(argv.end(), {"-vf", filters});
  if (!crop) argv.insert(argv.end(), {"-gifflags", "-offsetting-transdiff"});
  argv.push_back(out);
  RunProgram(argv);
}

// Each frame with a 256-colour table of its own, as a local table.
const std::string kLocalTables = "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1:dither=none";

struct Kind {
  std::string name;
  std::function<void(TempFolder&, const std::string& out)> make;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      // 9 frames of a small busy indicator.
      {"spinner",
       [](TempFolder&, const std::string& out) { Ffmpeg("testsrc2=size=32x32:rate=10", 9, "", true, out); }},
      {"local128",  // 4 frames of 128 x 128 with 256-colour local tables
       [](TempFolder&, const std::string& out) {
         Ffmpeg("mandelbrot=size=128x128:rate=25", 4, kLocalTables, false, out);
       }},
      {"local116",  // 14 frames of 116 x 100 with local tables
       [](TempFolder&, const std::string& out) {
         Ffmpeg("testsrc2=size=116x100:rate=25", 14, kLocalTables, false, out);
       }},
      {"page",  // one 1080 x 2160 frame of 128 colours
       [](TempFolder&, const std::string& out) {
         Ffmpeg("testsrc2=size=1080x2160:rate=1:duration=1", 1,
                "split[a][b];[a]palettegen=max_colors=128[p];[b][p]paletteuse=dither=none", false, out);
       }},
      {"screen_magick",  // the screen recording as ImageMagick optimises it
       [](TempFolder& folder, const std::string& out) {
         WriteFile(folder.Path("in.gif"), ScreenInput().file);
         RunProgram({kConvert, folder.Path("in.gif"), "-coalesce", "-layers", "optimize", out});
       }},
      {"sequence",  // 380 frames of 472 x 298, most of them small
       [](TempFolder&, const std::string& out) { Ffmpeg("testsrc=size=472x298:rate=25", 380, "", true, out); }},
      {"clip_o2",  // 100 frames of 320 x 240, gifsicle -O2 of an FFmpeg clip
       [](TempFolder& folder, const std::string& out) {
         Ffmpeg("testsrc=size=320x240:rate=25", 100, "", true, folder.Path("clip.gif"));
         RunProgram({kGifsicle, "-O2", folder.Path("clip.gif"), "-o", out});
       }},
      {"wide",  // 259 whole frames of 1000 x 175 with local tables, 45 million pixels
       [](TempFolder&, const std::string& out) {
         Ffmpeg("testsrc2=size=1000x175:rate=25", 259, kLocalTables, false, out);
       }},
  };
  return kinds;
}

}  // namespace

const std::vector<std::string>& KindNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Kind& kind : Kinds()) all.push_back(kind.name);
    return all;
  }();
  return names;
}

const Bytes& KindFile(const std::string& name) {
  static std::map<std::string, Bytes> made;
  auto found = made.find(name);
  if (found != made.end()) return found->second;
  for (const Kind& kind : Kinds())
    if (kind.name == name) {
      TempFolder folder;
      kind.make(folder, folder.Path("out.gif"));
      return made[name] = ReadFile(folder.Path("out.gif"));
    }
  throw std::runtime_error("no kind of file " + name);
}

}  // namespace bench
