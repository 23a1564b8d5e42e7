/* Wuffs' GIF decoder as a peer of the benchmark: every frame of a file in
   memory decoded to its palette indices, or composed as a viewer shows it.
   The library is compiled as C into the benchmark only (WuffsPeer.c). */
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

/* Called with the screen after each frame is shown: width x height pixels
   of 4 bytes (blue, green, red, alpha), rows top-down. */
typedef void (*WuffsShown)(void* context, const uint8_t* screen, int width, int height);

/* Composes every frame as a viewer shows it on a screen of 32-bit pixels
   that starts all 0: each frame blended over what is there (its transparent
   pixels keep it), shown (`shown` may be null), then disposed of as it says:
   its rectangle cleared to 0 for "background", the screen from before it
   put back for "previous". Answers 0, or -1 with the error in `error`. */
int WuffsCompose(const uint8_t* data, size_t size, WuffsShown shown, void* context, const char** error);

#ifdef __cplusplus
}
#endif
