// The four transitions from one frame of a run to another: fall wall, rain,
// move apart and lines. They draw on what the frames of an image (the
// preview's copy of the project) show, composed on its logical screen, and
// hand every finished picture to a store, which puts it into the project.
// No window is involved: the effect dialogs and the GIF wizard collect the
// parameters and call these.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gif/GIFImage.h"

// The strip of a fall wall grows from this edge.
enum TFallDirection : Integer { fdUpToDown, fdDownToUp, fdLeftToRight, fdRightToLeft };
// The direction that runs the other way ("Up to Down" and "Down to  Up").
TFallDirection ReversedDirection(TFallDirection direction);

// One stretching copy: the source rectangle of one frame into the
// destination rectangle of another.
struct TCopyStep {
  TRect Source, Dest;
  friend bool operator==(const TCopyStep&, const TCopyStep&) = default;
};

// The fall wall's copy for a strip of length k on a W x H frame: with
// unfold the part of the source under the strip, without it the source's
// far edge, with scale (which decides over unfold) the whole source.
TCopyStep FallWallCopy(TFallDirection direction, bool unfold, bool scale, Integer width,
                       Integer height, Integer strip);
// The move apart band for t: a band of width t in the middle (increase) or
// the frame less t (diminish), along the width or, vertical, the height.
TRect MoveApartBand(bool vertical, bool increase, Integer width, Integer height, Integer t);
// The n stripes of the lines effect at position p of a run divided by q:
// even stripes open at their left (top) edge, odd ones at their right
// (bottom) edge, each p x (W div q) (or H div q) short of the frame.
std::vector<TRect> LineStripes(bool vertical, Integer lines, Integer width, Integer height, Integer p,
                               Integer q);
// The pixels that rain strews on the frame at position p.
Int64 RainDropCount(Integer p, Integer width, Integer height);

// Where the pieces of one run come from (frame indices, 0-based).
struct TTransitionRun {
  Integer First = 0;       // the first rewritten frame
  Integer Last = 0;        // the frame the run turns into; only read
  Integer SizeFrame = 0;   // the frame whose bitmap gives W and H
  Integer CopySource = -1; // drawn at (0, 0) on every rewritten frame first; -1: none
  bool CopyOnFirst = true; // false: the first frame gets no such copy
  bool UsePalette = false; // every rewritten frame takes the colours of Last
  Integer Divisor = 1;     // the step is W or H div Divisor
};

// Makes frame index of the project show a finished picture (of the logical
// screen's size).
using TStoreFrameCallback = std::function<void(Integer index, TBitmap& picture)>;
// Runs before each rewritten frame, with its index.
using TFrameProgress = std::function<void(Integer index)>;

struct TFallWallOptions {
  TFallDirection Direction = fdUpToDown;
  bool Unfold = false;
  bool Scale = false;
};
struct TMoveApartOptions {
  bool Vertical = false;
  bool Increase = true;
  bool Scale = false;
};
struct TLinesOptions {
  bool Vertical = false;
  Integer Lines = 5;
};

// The effects on image's frames First .. Last - 1, in ascending order: for
// each, the palette option, the copy option, the effect's drawing, then the
// store. A frame without a picture is passed over. Painters that play the
// image are halted first.
void RunFallWall(TGIFImage& image, const TTransitionRun& run, const TFallWallOptions& options,
                 const TStoreFrameCallback& store);
void RunRain(TGIFImage& image, const TTransitionRun& run, const TStoreFrameCallback& store,
             const TFrameProgress& progress = {});
void RunMoveApart(TGIFImage& image, const TTransitionRun& run, const TMoveApartOptions& options,
                  const TStoreFrameCallback& store);
void RunLines(TGIFImage& image, const TTransitionRun& run, const TLinesOptions& options,
              const TStoreFrameCallback& store);

// Text drawn on a bitmap with a clear brush, its top-left corner at (x, y);
// the brush is solid again afterwards.
void DrawTransparentText(TBitmap& bitmap, TFont& font, Integer x, Integer y,
                         const std::string& text);

// The messages of the checks before a run.
inline constexpr const char* kRangeMessage =
    "Count of frames out of range. \"First frame\"+\"Count of frame\" must be smaller count of GIF frames";
inline constexpr const char* kStepMessage = "\"Count of frame\" must be 2 or more.";
inline constexpr const char* kLinesMessage = "\"Count of lines\" must be 1 or more.";

// The check of the effect dialogs' run, before any frame is read: a first
// frame (counted from 1) and count that stay inside frameCount frames, a
// count of 2 or more where the step divides by count - 1. Answers the
// message to show, empty when the run may go.
std::string CheckEffectRun(Integer firstFrame, Integer count, Integer frameCount, bool dividesByCount);
