// pelisko-avi convert IN.avi OUT.gif | export IN.gif OUT.avi: converts the
// first video stream of an AVI file into a GIF file, written as the editor
// writes a converted video, or writes a GIF file's image as AVI video, as the
// editor saves a project under an AVI name. A failure prints its message on
// standard error and exits with code 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/avi/AviVideo.h"
#include "platform/rtl/Memory.h"

int main(int argc, char** argv) {
  KeepFreedMemoryForReuse();
  if (argc != 4 || (std::strcmp(argv[1], "convert") != 0 && std::strcmp(argv[1], "export") != 0)) {
    std::fprintf(stderr, "usage: pelisko-avi convert IN.avi OUT.gif\n       pelisko-avi export IN.gif OUT.avi\n");
    return 2;
  }
  try {
    if (std::strcmp(argv[1], "convert") == 0) {
      ConvertAviToGifImage(argv[2])->SaveToFile(argv[3]);
    } else {
      TGIFImage image;
      image.LoadFromFile(argv[2]);
      ExportGifImageToAvi(image, argv[3]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
