// Benchmarks of the GIF library against its peers (scripts/bench).
#include "bench/Comparisons.h"
#include "bench/Summary.h"

int main(int argc, char** argv) {
  bench::RegisterDecode();
  bench::RegisterEncode();
  bench::RegisterEncodeCgif();
  bench::RegisterCompose();
  bench::RegisterReduce();
  bench::RegisterStreamline();
  bench::RegisterLoadMemory();
  bench::RegisterAssign();
  bench::RegisterAvi();
  bench::RegisterCreate();
  bench::RegisterDeleteHalf();
  bench::RegisterMoveFrame();
  bench::RegisterSave();
  bench::RegisterOpenEditor();
  bench::RegisterComposeKinds();
  bench::RegisterDecodeKinds();
  bench::RegisterDecodeKindsCold();
  return bench::RunAll(argc, argv);
}
