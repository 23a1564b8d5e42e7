// Benchmarks of the GIF library against its peers (scripts/bench).
#include "bench/Comparisons.h"
#include "bench/Summary.h"
#include "platform/rtl/Memory.h"

int main(int argc, char** argv) {
  // Every program of ours keeps freed memory for reuse from its start; the
  // lines run in that state too, both sides alike, until the cold lines
  // (registered last) set their own.
  KeepFreedMemoryForReuse();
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
