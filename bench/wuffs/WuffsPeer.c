/* The Wuffs library itself, built with only what a GIF needs, and the ways
   the benchmark drives it. */
#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#define WUFFS_CONFIG__MODULE__LZW
#include PELISKO_WUFFS_SOURCE

#include <stdlib.h>
#include <string.h>

#include "bench/wuffs/WuffsPeer.h"

/* A decoder over the file with its image configuration in the given pixel
   format, its screen buffer and work buffer. */
typedef struct {
  /* Allocated by the size the library reports at run time. */
  wuffs_gif__decoder* decoder;
  /* Refers to the caller's bytes without copying them, so they must outlive the session. */
  wuffs_base__io_buffer source;
  wuffs_base__image_config config;
  wuffs_base__pixel_buffer buffer;
  /* The pixels that `buffer` describes; in the indexed format the palette comes first and the
     pixels follow it. */
  uint8_t* memory;
  uint8_t* work;
  size_t workLength;
  uint32_t width, height;
} Session;

/* Also ends a session that failed halfway: StartSession zeroes every field first, and free ignores
   null. */
static void EndSession(Session* s) {
  free(s->decoder);
  free(s->memory);
  free(s->work);
}

/* Answers null, or the error's text. Even after an error the caller must call EndSession, since
   what was allocated until then stays in the session. */
static const char* StartSession(Session* s, const uint8_t* data, size_t size, uint32_t format,
                                size_t paletteBytes, size_t pixelBytes) {
  memset(s, 0, sizeof *s);
  s->decoder = (wuffs_gif__decoder*)malloc(sizeof__wuffs_gif__decoder());
  if (!s->decoder) return "out of memory";
  wuffs_base__status status = wuffs_gif__decoder__initialize(
      s->decoder, sizeof__wuffs_gif__decoder(), WUFFS_VERSION, WUFFS_INITIALIZE__DEFAULT_OPTIONS);
  if (status.repr) return status.repr;
  /* The last argument marks the input as closed: the whole file is there and no more bytes will
     follow. */
  s->source = wuffs_base__ptr_u8__reader((uint8_t*)data, size, true);
  status = wuffs_gif__decoder__decode_image_config(s->decoder, &s->config, &s->source);
  if (status.repr) return status.repr;
  s->width = wuffs_base__pixel_config__width(&s->config.pixcfg);
  s->height = wuffs_base__pixel_config__height(&s->config.pixcfg);
  /* Keeps the size read from the file but replaces the pixel format, so that the decoder writes
     the one the caller wants. */
  wuffs_base__pixel_config__set(&s->config.pixcfg, format, WUFFS_BASE__PIXEL_SUBSAMPLING__NONE,
                                s->width, s->height);
  /* A 10 x 5 screen takes 1024 + 50 = 1074 bytes as indices with their palette, and 200 bytes at 4
     bytes a pixel without one. */
  const size_t length = paletteBytes + (size_t)s->width * s->height * pixelBytes;
  /* Zeroed, because composing starts from an all 0 screen. At least one byte is asked for, so null
     can only mean that memory ran out. */
  s->memory = (uint8_t*)calloc(length ? length : 1, 1);
  s->workLength = (size_t)wuffs_gif__decoder__workbuf_len(s->decoder).max_incl;
  s->work = (uint8_t*)malloc(s->workLength ? s->workLength : 1);
  if (!s->memory || !s->work) return "out of memory";
  status = wuffs_base__pixel_buffer__set_from_slice(&s->buffer, &s->config.pixcfg,
                                                     wuffs_base__make_slice_u8(s->memory, length));
  return status.repr;
}

/* The next frame's configuration; 1 at the end of the file. */
static int NextFrame(Session* s, wuffs_base__frame_config* frame, const char** error) {
  wuffs_base__status status = wuffs_gif__decoder__decode_frame_config(s->decoder, frame, &s->source);
  /* The end of the data is also a status with a text, so it must be told apart before the test for
     errors. */
  if (status.repr == wuffs_base__note__end_of_data) return 1;
  if (status.repr) {
    *error = status.repr;
    return -1;
  }
  return 0;
}

/* Decodes the frame whose configuration came last into the screen buffer
   with `blend`; 0, or -1 with the error. */
static int DecodeFrame(Session* s, wuffs_base__pixel_blend blend, const char** error) {
  wuffs_base__status status = wuffs_gif__decoder__decode_frame(
      s->decoder, &s->buffer, &s->source, blend, wuffs_base__make_slice_u8(s->work, s->workLength), NULL);
  if (!status.repr) return 0;
  *error = status.repr;
  return -1;
}

/* With `frames` null the frames are decoded but neither copied nor counted. After an error,
   *frames and *count still hold the frames gathered so far, and the caller frees them with
   WuffsFreeFrames. */
int WuffsDecode(const uint8_t* data, size_t size, WuffsFrame** frames, size_t* count, const char** error) {
  Session s;
  size_t room = 0;
  *count = 0;
  if (frames) *frames = NULL;
  *error = StartSession(&s, data, size, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                        WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH, 1);
  int result = *error ? -1 : 0;
  const uint8_t* screen = s.memory + WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH;
  wuffs_base__frame_config frame;
  /* A result of 1 from NextFrame ends the loop normally and becomes 0 in the answer. */
  while (result == 0 && (result = NextFrame(&s, &frame, error)) == 0) {
    /* Indices as the file gives them: no blending over what was there. */
    result = DecodeFrame(&s, WUFFS_BASE__PIXEL_BLEND__SRC, error);
    if (result != 0) break;
    if (!frames) continue;
    /* Room grows 16, 32, 64, so 40 frames take three allocations. */
    if (*count == room) {
      room = room ? 2 * room : 16;
      /* Kept apart from *frames until it is known to have worked: on failure the old block is
         still valid and still the caller's. */
      WuffsFrame* more = (WuffsFrame*)realloc(*frames, room * sizeof(WuffsFrame));
      if (!more) {
        *error = "out of memory";
        result = -1;
        break;
      }
      *frames = more;
    }
    /* The upper bounds are exclusive: columns from 2 up to 5 make a width of 3. */
    const wuffs_base__rect_ie_u32 r = wuffs_base__frame_config__bounds(&frame);
    /* Counted before its pixels are allocated; if that fails, the frame holds null, which
       WuffsFreeFrames can free. */
    WuffsFrame* f = &(*frames)[(*count)++];
    f->left = (int)r.min_incl_x;
    f->top = (int)r.min_incl_y;
    f->width = (int)(r.max_excl_x - r.min_incl_x);
    f->height = (int)(r.max_excl_y - r.min_incl_y);
    /* The extra byte keeps the request above zero for an empty rectangle, so null means failure. */
    f->pixels = (uint8_t*)malloc((size_t)f->width * f->height + 1);
    if (!f->pixels) {
      *error = "out of memory";
      result = -1;
      break;
    }
    /* Packs the rows without the screen's stride, before the next frame overwrites the screen. On
       a screen 10 wide, a frame at left 2, top 3 starts at index 32. */
    for (int y = 0; y < f->height; ++y)
      memcpy(f->pixels + (size_t)y * f->width, screen + (size_t)(f->top + y) * s.width + f->left,
             (size_t)f->width);
  }
  EndSession(&s);
  return result < 0 ? -1 : 0;
}

void WuffsFreeFrames(WuffsFrame* frames, size_t count) {
  for (size_t i = 0; i < count; ++i) free(frames[i].pixels);
  free(frames);
}

/* Copies the rows of rectangle `r` of a screen `stride` bytes wide from one
   screen to another of the same size. */
static void CopyRect(uint8_t* to, const uint8_t* from, wuffs_base__rect_ie_u32 r, size_t stride) {
  /* Four bytes a pixel: columns 2 up to 5 start at byte 8 and take 12 bytes. */
  const size_t left = (size_t)r.min_incl_x * 4, length = (size_t)(r.max_excl_x - r.min_incl_x) * 4;
  for (uint32_t y = r.min_incl_y; y < r.max_excl_y; ++y)
    memcpy(to + y * stride + left, from + y * stride + left, length);
}

/* The order within a frame matters: save the rectangle if it is to be put back, decode, show, then
   dispose. `shown` gets the live screen, which later steps change, so a callback that needs the
   picture afterwards must copy it. */
int WuffsCompose(const uint8_t* data, size_t size, WuffsShown shown, void* context, const char** error) {
  Session s;
  *error = StartSession(&s, data, size, WUFFS_BASE__PIXEL_FORMAT__BGRA_NONPREMUL, 0, 4);
  int result = *error ? -1 : 0;
  const size_t stride = (size_t)s.width * 4;
  uint8_t* saved = NULL;
  wuffs_base__frame_config frame;
  while (result == 0 && (result = NextFrame(&s, &frame, error)) == 0) {
    const wuffs_base__rect_ie_u32 r = wuffs_base__frame_config__bounds(&frame);
    const wuffs_base__animation_disposal disposal = wuffs_base__frame_config__disposal(&frame);
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS) {
      /* Made once, when a frame first needs it, and as large as the screen, so that CopyRect can
         use the same offsets in both. */
      if (!saved) saved = (uint8_t*)malloc(stride * s.height + 1);
      if (!saved) {
        *error = "out of memory";
        result = -1;
        break;
      }
      /* Must come before decoding, which blends the frame over these pixels. */
      CopyRect(saved, s.memory, r, stride);
    }
    result = DecodeFrame(&s, WUFFS_BASE__PIXEL_BLEND__SRC_OVER, error);
    if (result != 0) break;
    if (shown) shown(context, s.memory, (int)s.width, (int)s.height);
    /* Done only after the frame was shown; the next one is then blended over the cleared
       rectangle. */
    if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_BACKGROUND) {
      for (uint32_t y = r.min_incl_y; y < r.max_excl_y; ++y)
        memset(s.memory + y * stride + (size_t)r.min_incl_x * 4, 0, (size_t)(r.max_excl_x - r.min_incl_x) * 4);
    } else if (disposal == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS) {
      /* The rectangle was saved in this same turn of the loop, so an older frame's copy is never
         put back. */
      CopyRect(s.memory, saved, r, stride);
    }
  }
  /* Still null when no frame asked for the previous screen. */
  free(saved);
  EndSession(&s);
  return result < 0 ? -1 : 0;
}
