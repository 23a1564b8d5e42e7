// The comparisons of the benchmark, each registering its cases and
// measurements (Summary.h).
#pragma once

namespace bench {

// Reading both animations from memory: TGIFImage against DGifSlurp.
void RegisterDecode();
// Every frame of kinds of file found in use read and kept on one core,
// against Wuffs and DGifSlurp, with freed memory reused (warm), then with
// every large block fresh from the kernel (cold); either holds for the rest
// of the process, so they register last.
void RegisterDecodeKinds();
void RegisterDecodeKindsCold();
// Writing them to memory: TGIFImage against giflib's EGifPutLine, and the sizes.
void RegisterEncode();
// Writing them on one core: TGIFImage against cgif, and the sizes.
void RegisterEncodeCgif();
// Reading plus composing every frame as the buffered painter does.
void RegisterCompose();
// The same on one core for the kinds of file, against Wuffs composing.
void RegisterComposeKinds();
// Octree with Floyd-Steinberg to 256, 64 and 16 colours against ImageMagick.
void RegisterReduce();
// The size after Streamline against gifsicle -O2.
void RegisterStreamline();
// A fresh copy of the photo-like animation against copying its pixel bytes,
// and a copy with one frame changed against copying that frame twice.
void RegisterAssign();
// Peak memory of reading the photo-like animation against its pixel bytes.
void RegisterLoadMemory();
// Frames per second of converting AVI video into a GIF file against ffmpeg.
void RegisterAvi();
// The size after deleting every second frame of an optimised animation
// against gifsicle's unoptimise, delete and -O2.
void RegisterDeleteHalf();
// Moving the last of 783 frames to the front and saving, as processes,
// against gifsicle's unoptimise, move and -O2: speed and peak memory.
void RegisterMoveFrame();
// The Create command's frames against giflib putting the same frames out.
void RegisterCreate();
// The editor opening the page and the clip kinds, as a process against
// gifdump's, each less its start without a file.
void RegisterOpenEditor();
// Writing 100000 frames of 1 x 1 against giflib putting the same frames out.
void RegisterSave();

}  // namespace bench
