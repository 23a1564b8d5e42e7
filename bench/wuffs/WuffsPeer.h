/* Wuffs' GIF decoder as a peer of the benchmark: every frame of a file in
   memory decoded to its palette indices. The
   library is compiled as C into the benchmark only (WuffsPeer.c). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One frame's rectangle and its indices, rows top-down. */
typedef struct {
  int left, top, width, height;
  uint8_t* pixels;
} WuffsFrame;

/* Decodes every frame into one screen-sized buffer that serves them all;
   when `frames` is not null, each frame's rectangle is also copied into
   memory of its own (malloc), and *frames is set to the *count frames
   (WuffsFreeFrames frees them). Answers 0, or -1 with the error in
   `error`. */
int WuffsDecode(const uint8_t* data, size_t size, WuffsFrame** frames, size_t* count, const char** error);
void WuffsFreeFrames(WuffsFrame* frames, size_t count);

#ifdef __cplusplus
}
#endif
