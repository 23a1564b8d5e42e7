// The comparisons of the benchmark, each registering its cases and
// measurements (Summary.h).
#pragma once

namespace bench {

// Reading both animations from memory: TGIFImage against DGifSlurp.
void RegisterDecode();
// Writing them to memory: TGIFImage against giflib's EGifPutLine, and the sizes.
void RegisterEncode();
// Peak memory of reading the photo-like animation against its pixel bytes.
void RegisterLoadMemory();

}  // namespace bench
